/** Whether the web view runs on a Mac, by its platform text. */
export function isMacPlatform(): boolean {
  return navigator.platform.toUpperCase().includes("MAC");
}
