import { useEffect, useRef } from "react";
import { dialogIsOpen } from "@/lib/keyEvents";
import { isMacPlatform } from "@/lib/platform";

export interface ZenKeyActions {
  exit: () => void;
  newTodo: () => void;
  insertTime: () => void;
  /** AI is on and no action is running. */
  aiReady: boolean;
  runPreset: (index: number) => void;
  runAutofill: () => void;
}

/**
 * The zen writer's keys, on the whole window ahead of the views beneath it:
 * Escape, Cmd+Shift+Enter (a new todo) and Cmd+Option+T (the time), then the
 * AI keys Cmd+Shift+1 to 4. (Its AI undo answers Ctrl+Z through the page's
 * edit history.)
 */
export function useZenKeys(actions: ZenKeyActions): void {
  const latest = useRef(actions);
  useEffect(() => {
    latest.current = actions;
  });

  useEffect(() => {
    const mac = isMacPlatform();
    const onKey = (event: KeyboardEvent) => {
      const current = latest.current;
      const mod = event.metaKey || event.ctrlKey;
      // Where there is no Command key, Control takes its place.
      const command = mac ? event.metaKey : mod;
      const key = event.key.toLowerCase();

      if (event.key === "Escape") {
        // A dialog or menu over the writer closes first.
        if (dialogIsOpen()) return;
        console.log("Escape key pressed");
        current.exit();
        return;
      }
      if (command && event.shiftKey && event.key === "Enter") {
        event.preventDefault();
        current.newTodo();
        return;
      }
      if (command && event.altKey && (event.code === "KeyT" || key === "t")) {
        event.preventDefault();
        current.insertTime();
        return;
      }
      if (current.aiReady && mod && event.shiftKey) {
        const digit = ["Digit1", "Digit2", "Digit3", "Digit4"].indexOf(
          event.code,
        );
        if (digit < 0) return;
        event.preventDefault();
        // The view under the writer has its own AI keys; one press runs once.
        event.stopPropagation();
        if (digit === 3) current.runAutofill();
        else current.runPreset(digit);
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);
}
