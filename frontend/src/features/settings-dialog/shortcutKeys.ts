/** The parts of a key-down event that name a combination. */
export type KeyPress = Pick<
  KeyboardEvent,
  "key" | "metaKey" | "ctrlKey" | "altKey" | "shiftKey"
>;

const MODIFIER_KEYS = new Set(["Meta", "Control", "Alt", "Shift"]);

const ARROWS: Record<string, string> = {
  ArrowUp: "↑",
  ArrowDown: "↓",
  ArrowLeft: "←",
  ArrowRight: "→",
};

/** "Cmd+Ctrl+Alt+Shift+<key>" for one key press, the modifiers always in that order. */
export function formatKeyCombination(event: KeyPress): string {
  const parts: string[] = [];
  if (event.metaKey) parts.push("Cmd");
  if (event.ctrlKey) parts.push("Ctrl");
  if (event.altKey) parts.push("Alt");
  if (event.shiftKey) parts.push("Shift");
  const { key } = event;
  if (!MODIFIER_KEYS.has(key)) {
    if (key === " ") parts.push("Space");
    else if (key in ARROWS) parts.push(ARROWS[key]);
    else if (key.length === 1) parts.push(key.toUpperCase());
    else parts.push(key);
  }
  return parts.join("+");
}

export function isModifierHeld(event: KeyPress): boolean {
  return event.metaKey || event.ctrlKey || event.altKey || event.shiftKey;
}

// Every modifier word the back end's shortcut parser knows.
const MODIFIER_WORDS = new Set([
  "cmd",
  "command",
  "meta",
  "cmdorctrl",
  "commandorcontrol",
  "ctrl",
  "control",
  "alt",
  "option",
  "shift",
]);

/** Whether a shortcut text names at least one modifier. */
export function namesModifier(text: string): boolean {
  return text
    .split("+")
    .some((part) => MODIFIER_WORDS.has(part.trim().toLowerCase()));
}
