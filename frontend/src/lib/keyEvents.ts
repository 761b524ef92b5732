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

/**
 * Whether a dialog, menu or popover of the page is open. One that is closing
 * stays in the page until its fade-out ends, marked closed: it no longer
 * counts, so a key pressed meanwhile goes where it would without it.
 */
export function dialogIsOpen(): boolean {
  return (
    document.querySelector(
      ':is([role="dialog"], [role="alertdialog"]):not([data-state="closed"])',
    ) !== null
  );
}

/**
 * Whether something else on the page answers this Enter or Escape: an open
 * dialog, or for Enter a focused button or link, which it presses. Buttons
 * and links do nothing with Escape, so a just-clicked day keeps it for the map.
 */
export function handledElsewhere(event: KeyboardEvent): boolean {
  if (event.defaultPrevented || dialogIsOpen()) return true;
  if (event.key !== "Enter") return false;
  const target = event.target;
  return (
    target instanceof Element &&
    target.closest('button, a[href], [role="button"], [role="link"]') !== null
  );
}
