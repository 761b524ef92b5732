import { useCallback, useEffect, useRef, useState } from "react";
import { toast } from "@/lib/toast";
import {
  SHORT_FIELDS,
  type ShortField,
  aiReady,
  type ShortFields,
  ask,
  autofillPromptLineList,
  readAutofillAnswer,
  reportAutofillError,
  runPromptPreset,
} from "@/shared/ai/actions";
import type { AiSettings } from "@/shared/settings/settings";
import type { AiUndoEntry } from "./useAiUndo";

export interface ZenAiOptions {
  ai: AiSettings;
  text: string;
  setText: (text: string) => void;
  /** Absent when the writer cannot set the other fields. */
  setFields?: (fields: Partial<ShortFields>) => void;
  /** Absent when the writer cannot read them: an autofill is then not undone. */
  getFields?: () => ShortFields;
  record: (entry: AiUndoEntry) => void;
  focus: () => void;
  /** Puts the caret at the end of the text once the new text is drawn. */
  focusAtEnd: () => void;
}

/**
 * The zen writer's AI actions: a preset run on the text, and an autofill
 * that overwrites the fields it gets an answer for. Both record what they
 * change for undo; `action` names the one running ("prompt-<n>",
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
      if (!open.current) return;
      const taken: Partial<ShortFields> = {};
      for (const field of SHORT_FIELDS) {
        const value = answer[field];
        if (typeof value === "string" && value.trim() !== "") {
          taken[field] = value;
        }
      }
      const fields = Object.keys(taken) as ShortField[];
      if (fields.length > 0) {
        const { getFields, record } = latest.current;
        if (getFields) {
          const now = getFields();
          const beforeFields: Partial<ShortFields> = {};
          for (const field of fields) beforeFields[field] = now[field];
          record({ kind: "fields", beforeFields, afterFields: taken });
        }
        latest.current.setFields?.(taken);
      }
      toast({
        title: "Fields Autofilled",
        description:
          "Memory, Gratitude, and Accomplishments have been filled based on your journal entry.",
      });
      latest.current.focus();
    } catch (error) {
      reportAutofillError(error);
    } finally {
      setAction(null);
    }
  }, []);

  return { action, runPreset, runAutofill };
}
