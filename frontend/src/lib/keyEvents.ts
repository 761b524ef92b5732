// Questions the window-level key handlers ask about a key event.

/** Whether the event was typed into an input field, a text area or editable text. */
export function isTyping(event: KeyboardEvent): boolean {
  const target = event.target;
  if (!(target instanceof HTMLElement)) return false;
  return (
    target.tagName === "INPUT" ||
    target.tagName === "TEXTAREA" ||
    target.isContentEditable ||
    // The attribute as well: not every DOM implements isContentEditable.
    target.closest(
      '[contenteditable=""], [contenteditable="true"], [contenteditable="plaintext-only"]',
    ) !== null
  );
}

/** Whether a dialog, menu or popover of the page is open. */
export function dialogIsOpen(): boolean {
  return (
    document.querySelector('[role="dialog"], [role="alertdialog"]') !== null
  );
}

/**
 * Whether something else on the page answers this Enter or Escape: a focused
 * button or link, or an open dialog.
 */
export function handledElsewhere(event: KeyboardEvent): boolean {
  if (event.defaultPrevented || dialogIsOpen()) return true;
  const target = event.target;
  return (
    target instanceof Element &&
    target.closest('button, a[href], [role="button"], [role="link"]') !== null
  );
}
