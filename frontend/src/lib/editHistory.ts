// The page's own undo and redo of its text fields. The web view keeps one
// editing history for the whole page, and it knows nothing of the texts the
// program puts into fields: its Undo can act on a field hidden under the zen
// writer, or splice text typed long ago into one the program has replaced
// since. Here each field keeps a history of its own typing only, begun anew
// whenever the program puts a text in it (an AI answer, a day loaded, a
// refresh after sync); Ctrl+Z and Ctrl+Y act on the focused field alone.
//
// The AI undo of the writing views joins in as undo scopes: Ctrl+Z takes back
// whichever is newer, the focused field's last typing or the scope's last AI
// change.

import { dialogIsOpen } from "./keyEvents";

type TextField = HTMLTextAreaElement | HTMLInputElement;

interface Snapshot {
  value: string;
  start: number;
  end: number;
}

/** One run of typing: the text before it and after it. */
interface Step {
  before: Snapshot;
  after: Snapshot;
  /** Typing and deleting each coalesce into runs; anything else stands alone. */
  kind: "insert" | "delete" | "other";
  mark: number;
}

interface FieldHistory {
  undo: Step[];
  redo: Step[];
  /** The text as the last typing, undo or redo left it. */
  last: string;
  /** The next typing may extend the newest step. */
  extendable: boolean;
  /** Taken at `beforeinput`, completed at `input`. */
  pending?: { before: Snapshot; kind: Step["kind"] };
}

let marks = 0;

/** A number greater than every one handed out before: the order of undoable changes. */
export function nextEditMark(): number {
  marks += 1;
  return marks;
}

/** A change the AI made that Ctrl+Z can take back. */
export interface ScopedUndo {
  mark: number;
  undo: () => void;
}

/**
 * The AI undo of a writing view. `latest` gives its newest change while that
 * can still be taken back. Of the scopes present, the one of the highest
 * layer answers (the zen writer over the view beneath it).
 */
export interface UndoScope {
  layer: number;
  latest: () => ScopedUndo | null;
}

const scopes: UndoScope[] = [];

/** Adds a scope; gives the function that removes it. */
export function addUndoScope(scope: UndoScope): () => void {
  scopes.push(scope);
  return () => {
    const index = scopes.indexOf(scope);
    if (index >= 0) scopes.splice(index, 1);
  };
}

function topScope(): UndoScope | undefined {
  let top: UndoScope | undefined;
  for (const scope of scopes) if (!top || scope.layer >= top.layer) top = scope;
  return top;
}

const TEXT_INPUTS = new Set(["text", "search", "url", "email", "tel", ""]);

function asTextField(target: EventTarget | null): TextField | null {
  if (target instanceof HTMLTextAreaElement) return target;
  if (target instanceof HTMLInputElement && TEXT_INPUTS.has(target.type)) {
    return target;
  }
  return null;
}

const histories = new WeakMap<TextField, FieldHistory>();

function snapshot(field: TextField): Snapshot {
  return {
    value: field.value,
    start: field.selectionStart ?? field.value.length,
    end: field.selectionEnd ?? field.value.length,
  };
}

/**
 * The field's history, begun anew when its text is no longer the one its
 * last typing left: the program has put another text in since.
 */
function historyOf(field: TextField): FieldHistory {
  const known = histories.get(field);
  if (known && known.last === field.value) return known;
  const fresh: FieldHistory = {
    undo: [],
    redo: [],
    last: field.value,
    extendable: false,
  };
  histories.set(field, fresh);
  return fresh;
}

function kindOf(inputType: string): Step["kind"] {
  if (
    inputType === "insertText" ||
    inputType === "insertLineBreak" ||
    inputType === "insertParagraph"
  ) {
    return "insert";
  }
  if (
    inputType === "deleteContentBackward" ||
    inputType === "deleteContentForward"
  ) {
    return "delete";
  }
  return "other";
}

// Set while this module puts a text in a field, so its own input event is
// not taken for typing.
let applying = false;

/** Puts a text in the field the way typing would, so that its view takes it. */
function putText(field: TextField, history: FieldHistory, text: Snapshot) {
  const setter = Object.getOwnPropertyDescriptor(
    Object.getPrototypeOf(field),
    "value",
  )?.set;
  applying = true;
  try {
    setter?.call(field, text.value);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  } finally {
    applying = false;
  }
  history.last = field.value;
  history.extendable = false;
  if (field.value === text.value) field.setSelectionRange(text.start, text.end);
}

function onBeforeInput(event: Event) {
  const field = asTextField(event.target);
  if (!field || applying) return;
  const { inputType } = event as InputEvent;
  if (inputType === "historyUndo" || inputType === "historyRedo") {
    // The web view's own history, from a menu: ours acts instead.
    event.preventDefault();
    if (inputType === "historyUndo") undoIn(field);
    else redoIn(field);
    return;
  }
  historyOf(field).pending = {
    before: snapshot(field),
    kind: kindOf(inputType),
  };
}

function onInput(event: Event) {
  const field = asTextField(event.target);
  if (!field || applying) return;
  const history = histories.get(field);
  const pending = history?.pending;
  if (!history || !pending) {
    // A change announced by no beforeinput: what it replaced is unknown.
    historyOf(field);
    return;
  }
  history.pending = undefined;
  const after = snapshot(field);
  history.last = after.value;
  if (after.value === pending.before.value) return;
  history.redo = [];
  const newest = history.undo.at(-1);
  // A run of typing ends where the caret moved, the kind of edit changed, or
  // anything else undoable happened in between (an AI change, another field).
  const continues =
    history.extendable &&
    newest !== undefined &&
    newest.mark === marks &&
    pending.kind !== "other" &&
    newest.kind === pending.kind &&
    newest.after.value === pending.before.value &&
    newest.after.start === pending.before.start &&
    newest.after.end === pending.before.end;
  if (continues) {
    newest.after = after;
    newest.mark = nextEditMark();
  } else {
    history.undo.push({
      before: pending.before,
      after,
      kind: pending.kind,
      mark: nextEditMark(),
    });
  }
  history.extendable = pending.kind !== "other";
}

/** Takes back the newer of the field's last typing and the AI's last change. */
function undoIn(field: TextField | null) {
  const history =
    field && !field.readOnly && !field.disabled && historyOf(field);
  const typed = history ? history.undo.at(-1) : undefined;
  const ai = dialogIsOpen() ? null : (topScope()?.latest() ?? null);
  if (ai && (!typed || ai.mark > typed.mark)) {
    ai.undo();
    return;
  }
  if (!field || !history || !typed) return;
  history.undo.pop();
  history.redo.push(typed);
  putText(field, history, typed.before);
}

function redoIn(field: TextField | null) {
  if (!field || field.readOnly || field.disabled) return;
  const history = historyOf(field);
  const step = history.redo.pop();
  if (!step) return;
  history.undo.push(step);
  putText(field, history, step.after);
}

function isLetter(event: KeyboardEvent, letter: string): boolean {
  const key = event.key.toLowerCase();
  // On a layout without Latin letters, the key where the letter would be.
  return (
    key === letter ||
    (!/^[a-z]$/.test(key) && event.code === `Key${letter.toUpperCase()}`)
  );
}

function onKeyDown(event: KeyboardEvent) {
  if (!(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey) {
    return;
  }
  const undo = isLetter(event, "z");
  if (!undo && !isLetter(event, "y")) return;
  // Never the web view's own history, whatever has the focus.
  event.preventDefault();
  const field = asTextField(document.activeElement);
  if (undo) undoIn(field);
  else redoIn(field);
}

let installed: (() => void) | null = null;

/**
 * Takes Ctrl+Z and Ctrl+Y (Cmd on a Mac) over from the web view for the
 * whole page. Installing again does nothing; gives the function that removes
 * it.
 */
export function installEditHistory(): () => void {
  if (installed) return installed;
  window.addEventListener("keydown", onKeyDown, true);
  document.addEventListener("beforeinput", onBeforeInput, true);
  document.addEventListener("input", onInput, true);
  installed = () => {
    window.removeEventListener("keydown", onKeyDown, true);
    document.removeEventListener("beforeinput", onBeforeInput, true);
    document.removeEventListener("input", onInput, true);
    installed = null;
  };
  return installed;
}
