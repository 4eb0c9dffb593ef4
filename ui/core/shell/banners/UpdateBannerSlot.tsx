/**
 * Where the desktop edition's update banner goes, between the support banner and the lock
 * suggestion. The updates screen is not part of this version yet, so nothing is shown.
 */
export function UpdateBannerSlot() {
  return null;
}
