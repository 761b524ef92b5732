import { useCallback, useEffect, useState } from "react";
import {
  type ShortField,
  type ShortFields,
  runAutofill,
  runPromptPreset,
} from "@/shared/ai/actions";
import type { AiSettings } from "@/shared/settings/settings";

const PRESET_KEYS = ["Digit1", "Digit2", "Digit3"];

/** The day's operations the AI actions work through. */
export interface TodayAiOperations {
  journal: () => string;
  setJournal: (text: string) => void;
  fieldGetters: () => ShortFields;
  fieldSetters: Record<ShortField, (text: string) => void>;
}

/**
 * The Today view's AI actions on the day's journal: a preset run on
 * Cmd+Shift+1 to 3 and an autofill on Cmd+Shift+4 or from the journal card.
 * `action` names the one running ("prompt-<n>", "autofill") or is null.
 */
export function useTodayAi({
  ai,
  editable,
  ops,
}: {
  ai: AiSettings;
  editable: boolean;
  ops: TodayAiOperations;
}) {
  const [action, setAction] = useState<string | null>(null);

  const runPreset = useCallback(
    (index: number) =>
      runPromptPreset({
        ai,
        index,
        journal: ops.journal(),
        setJournal: ops.setJournal,
        setRunning: (running) => setAction(running ? `prompt-${index}` : null),
      }),
    [ai, ops],
  );

  const autofill = useCallback(
    () =>
      runAutofill({
        ai,
        journal: ops.journal(),
        getFields: ops.fieldGetters,
        setField: (field, value) => ops.fieldSetters[field](value),
        setBusy: (busy) => setAction(busy ? "autofill" : null),
      }),
    [ai, ops],
  );

  useEffect(() => {
    if (!ai.enabled || !ai.hasSavedKey || action !== null || !editable) {
      return;
    }
    const onKey = (event: KeyboardEvent) => {
      if (!(event.metaKey || event.ctrlKey) || !event.shiftKey) return;
      const index = PRESET_KEYS.indexOf(event.code);
      if (index >= 0) {
        event.preventDefault();
        void runPreset(index);
      } else if (event.code === "Digit4") {
        event.preventDefault();
        void autofill();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [ai.enabled, ai.hasSavedKey, action, editable, runPreset, autofill]);

  return { action, autofill };
}
