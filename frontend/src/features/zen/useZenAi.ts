import { useCallback, useEffect, useRef, useState } from "react";
import { toast } from "@/lib/toast";
import {
  type ShortFields,
  SHORT_FIELDS,
  aiReady,
  ask,
  autofillPromptLineList,
  isBlank,
  readAutofillAnswer,
  reportAutofillError,
  reportAutofillResult,
  runPromptPreset,
  valuesToFill,
} from "@/shared/ai/actions";
import type { AiUndoEntry } from "@/shared/ai/useAiUndo";
import type { AiSettings } from "@/shared/settings/settings";

export interface ZenAiOptions {
  ai: AiSettings;
  text: string;
  setText: (text: string) => void;
  /** Absent when the writer cannot set the other fields. */
  setFields?: (fields: Partial<ShortFields>) => void;
  /** The other fields as they stand, to fill only blank ones. */
  getFields?: () => ShortFields;
  record: (entry: AiUndoEntry) => void;
  focus: () => void;
  /** Puts the caret at the end of the text once the new text is drawn. */
  focusAtEnd: () => void;
}

/** An answer that came once the writer was left: said, not written. */
function reportDiscarded(): void {
  toast({
    title: "AI answer discarded",
    description: "The zen writer was closed before the answer arrived.",
  });
}

/**
 * The zen writer's AI actions: a preset run on the text, and an autofill
 * of the other fields that are blank when the answer arrives. Both record
 * what they change for undo; `action` names the one running ("prompt-<n>",
 * "autofill") or is null.
 */
export function useZenAi(options: ZenAiOptions) {
  const [action, setAction] = useState<string | null>(null);
  // The actions outlive a render: they start from the latest text and settings.
  const latest = useRef(options);
  useEffect(() => {
    latest.current = options;
  });
  // Once the writer is left, an answer still on its way is dropped: its
  // setters would write over the view beneath, editable again by then.
  const open = useRef(true);
  useEffect(() => {
    open.current = true;
    return () => {
      open.current = false;
    };
  }, []);

  const runPreset = useCallback(async (index: number) => {
    const { ai, text: before, setText, record } = latest.current;
    const applied = await runPromptPreset({
      ai,
      index,
      journal: before,
      setJournal: (result, preset) => {
        if (result !== before) {
          record({
            kind: "text",
            beforeText: before,
            afterText: result,
            label: preset.label,
          });
        }
        setText(result);
      },
      setRunning: (running) => setAction(running ? `prompt-${index}` : null),
      wanted: () => open.current,
      discarded: reportDiscarded,
    });
    if (applied) latest.current.focusAtEnd();
  }, []);

  const runAutofill = useCallback(async () => {
    const { ai, text, setFields } = latest.current;
    if (!aiReady(ai, text) || !setFields) return;
    setAction("autofill");
    try {
      const answer = readAutofillAnswer(
        await ask(ai, autofillPromptLineList(text)),
      );
      if (!open.current) {
        reportDiscarded();
        return;
      }
      const { getFields, record } = latest.current;
      const now = getFields?.();
      // What the user wrote in a field stays: only blank ones are filled.
      const values = valuesToFill(
        answer,
        (field, value) => !isBlank(value) && (!now || isBlank(now[field])),
      );
      const filled = SHORT_FIELDS.filter((field) => field in values);
      if (filled.length > 0) {
        if (now) {
          const beforeFields: Partial<ShortFields> = {};
          for (const field of filled) beforeFields[field] = now[field];
          record({ kind: "fields", beforeFields, afterFields: values });
        }
        latest.current.setFields?.(values);
      }
      reportAutofillResult(filled);
      latest.current.focus();
    } catch (error) {
      reportAutofillError(error);
    } finally {
      setAction(null);
    }
  }, []);

  return { action, runPreset, runAutofill };
}
