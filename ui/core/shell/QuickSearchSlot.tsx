/** The top bar's product search comes with the sales screen's catalogue; until then the bar has none. */
export function QuickSearchSlot() {
  return null;
}
