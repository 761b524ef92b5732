// Typing as the web view delivers it: for each key a beforeinput event, the
// text changed at the caret, then an input event. (Testing Library's change
// events carry no beforeinput, and user-event keeps a copy of the text of its
// own that a change made by the page does not reach.)

import { act } from "@testing-library/react";

type TextField = HTMLTextAreaElement | HTMLInputElement;

function edit(
  field: TextField,
  inputType: string,
  change: (value: string, start: number, end: number) => [string, number],
) {
  act(() => {
    field.focus();
    const go = field.dispatchEvent(
      new InputEvent("beforeinput", {
        inputType,
        bubbles: true,
        cancelable: true,
      }),
    );
    if (!go) return;
    const start = field.selectionStart ?? field.value.length;
    const end = field.selectionEnd ?? field.value.length;
    const [value, caret] = change(field.value, start, end);
    Object.getOwnPropertyDescriptor(
      Object.getPrototypeOf(field),
      "value",
    )!.set!.call(field, value);
    field.setSelectionRange(caret, caret);
    field.dispatchEvent(new InputEvent("input", { inputType, bubbles: true }));
  });
}

/** Types `text` at the caret, one key at a time. */
export function typeText(field: TextField, text: string): void {
  for (const char of text) {
    edit(field, char === "\n" ? "insertLineBreak" : "insertText", (v, s, e) => [
      v.slice(0, s) + char + v.slice(e),
      s + 1,
    ]);
  }
}

/** Presses Backspace `times` times. */
export function backspace(field: TextField, times = 1): void {
  for (let i = 0; i < times; i += 1) {
    edit(field, "deleteContentBackward", (v, s, e) =>
      s === e
        ? [v.slice(0, Math.max(0, s - 1)) + v.slice(e), Math.max(0, s - 1)]
        : [v.slice(0, s) + v.slice(e), s],
    );
  }
}
