import { isMacPlatform } from "@/lib/platform";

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

/**
 * The name of the key the shortcut word "Cmd" stands for: Command on a Mac,
 * Super elsewhere (the back end grabs Super for it).
 */
export function superKeyName(): string {
  return isMacPlatform() ? "Cmd" : "Super";
}

/** "Super+Ctrl+Alt+Shift+<key>" for one key press, the modifiers always in that order. */
export function formatKeyCombination(event: KeyPress): string {
  const parts: string[] = [];
  if (event.metaKey) parts.push(superKeyName());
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
  "super",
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

const MODIFIER_NAMES = new Map([
  ["cmd", "Super"],
  ["command", "Super"],
  ["meta", "Super"],
  ["super", "Super"],
  ["ctrl", "Ctrl"],
  ["control", "Ctrl"],
  ["alt", "Alt"],
  ["option", "Alt"],
  ["shift", "Shift"],
]);

/**
 * A shortcut text as the keys the back end grabs for it: "Cmd" is Super, and
 * "CmdOrCtrl" is Ctrl, or Super beside a named Ctrl. Modifiers come first in
 * a fixed order, so "CmdOrCtrl+Alt+Ctrl+T" reads "Super+Ctrl+Alt+T".
 */
export function describeShortcut(text: string): string {
  const parts = text.split("+").map((part) => part.trim());
  const words = parts.map((part) => part.toLowerCase());
  const ctrlNamed = words.some((w) => MODIFIER_NAMES.get(w) === "Ctrl");
  const held = new Set<string>();
  const keys: string[] = [];
  parts.forEach((part, i) => {
    const word = words[i];
    if (word === "cmdorctrl" || word === "commandorcontrol")
      held.add(ctrlNamed ? "Super" : "Ctrl");
    else if (MODIFIER_NAMES.has(word)) held.add(MODIFIER_NAMES.get(word)!);
    else if (part !== "") keys.push(part[0].toUpperCase() + part.slice(1));
  });
  const modifiers = ["Super", "Ctrl", "Alt", "Shift"]
    .filter((m) => held.has(m))
    .map((m) => (m === "Super" ? superKeyName() : m));
  return [...modifiers, ...keys].join("+");
}
