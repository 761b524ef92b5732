import { useCallback, useEffect, useRef, useState } from "react";
import {
  SHORT_FIELDS,
  type ShortField,
  type ShortFields,
  runAutofill,
  runPromptPreset,
} from "@/shared/ai/actions";
import { useAiUndo } from "@/shared/ai/useAiUndo";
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
 * Cmd+Shift+1 to 3 and an autofill on Cmd+Shift+4 or from the journal card,
 * each taken back by Ctrl+Z while what it wrote stands. The keys answer only
 * while `keysActive` and no action runs; the card's button only waits for
 * its own autofill, so a preset run and an autofill may overlap (they write
 * different fields).
 */
export function useTodayAi({
  ai,
  keysActive,
  ops,
}: {
  ai: AiSettings;
  keysActive: boolean;
  ops: TodayAiOperations;
}) {
  // The position of the running preset, and whether an autofill runs.
  const [preset, setPreset] = useState<number | null>(null);
  const [autofilling, setAutofilling] = useState(false);
  // An answer that comes once the view is gone is dropped: its day may have
  // been edited elsewhere since, and the view's saver would write over it.
  const shown = useRef(true);
  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);

  const idle = preset === null && !autofilling;
  const running = useRef(false);
  useEffect(() => {
    running.current = !idle;
  });
  const latestOps = useRef(ops);
  useEffect(() => {
    latestOps.current = ops;
  });
  const undo = useAiUndo({
    layer: 0,
    getText: () => latestOps.current.journal(),
    setText: (text) => latestOps.current.setJournal(text),
    getFields: () => latestOps.current.fieldGetters(),
    setFields: (fields) => {
      for (const field of SHORT_FIELDS) {
        const value = fields[field];
        if (value !== undefined) latestOps.current.fieldSetters[field](value);
      }
    },
    busy: () => running.current,
  });
  const { record } = undo;

  const runPreset = useCallback(
    (index: number) => {
      const before = ops.journal();
      return runPromptPreset({
        ai,
        index,
        journal: before,
        setJournal: (result, { label }) => {
          if (result !== before) {
            record({
              kind: "text",
              beforeText: before,
              afterText: result,
              label,
            });
          }
          ops.setJournal(result);
        },
        setRunning: (running) => setPreset(running ? index : null),
        wanted: () => shown.current,
      });
    },
    [ai, ops, record],
  );

  const autofill = useCallback(
    () =>
      runAutofill({
        ai,
        journal: ops.journal(),
        getFields: ops.fieldGetters,
        setField: (field, value) => ops.fieldSetters[field](value),
        setBusy: setAutofilling,
        record: ({ before, after }) =>
          record({ kind: "fields", beforeFields: before, afterFields: after }),
        wanted: () => shown.current,
      }),
    [ai, ops, record],
  );

  useEffect(() => {
    if (!ai.enabled || !ai.hasSavedKey || !idle || !keysActive) return;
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
  }, [ai.enabled, ai.hasSavedKey, idle, keysActive, runPreset, autofill]);

  /** "prompt-<n>", "autofill" or null: what the journal card shows as running. */
  const action =
    preset !== null ? `prompt-${preset}` : autofilling ? "autofill" : null;

  return {
    action,
    autofilling,
    /** A preset is rewriting the journal: it must not be edited meanwhile. */
    presetRunning: preset !== null,
    autofill,
  };
}
