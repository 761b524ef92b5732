/** Reloads the whole page, so every view reads its data afresh. */
export function reloadPage(): void {
  window.location.reload();
}
