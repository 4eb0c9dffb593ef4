// A mouse wheel over a focused number field would silently change an amount or a quantity while
// the user only meant to scroll the page; the field lets go of the focus instead.

function onWheel(event: WheelEvent): void {
  const focused = document.activeElement;
  if (!(focused instanceof HTMLInputElement) || focused.type !== 'number') return;
  if (event.target instanceof Node && focused.contains(event.target)) focused.blur();
}

let installed = false;

/** Installs the rule for the whole page, once; answers whether this call installed it. */
export function installWheelRule(target: Document = document): boolean {
  if (installed) return false;
  installed = true;
  // Capture phase: a screen that stops the event's propagation still gets the rule.
  target.addEventListener('wheel', onWheel, { capture: true, passive: true });
  return true;
}
