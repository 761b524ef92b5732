import { useCallback, useMemo, useRef } from "react";
import { toast } from "@/lib/toast";
import type { ShortFields } from "@/shared/ai/actions";

/** One AI change the zen writer can take back. */
export type AiUndoEntry =
  | { kind: "text"; beforeText: string; afterText: string; label?: string }
  | {
      kind: "fields";
      beforeFields: Partial<ShortFields>;
      afterFields: Partial<ShortFields>;
    };

/**
 * The zen writer's stack of AI changes, newest last. Undo sets the text, or
 * the fields, back to what they were before the newest change.
 */
export function useAiUndo({
  setText,
  setFields,
}: {
  setText: (text: string) => void;
  /** Absent when the writer cannot set fields. */
  setFields: () => ((fields: Partial<ShortFields>) => void) | undefined;
}) {
  const entries = useRef<AiUndoEntry[]>([]);

  const record = useCallback((entry: AiUndoEntry) => {
    entries.current.push(entry);
  }, []);

  const clear = useCallback(() => {
    entries.current = [];
  }, []);

  const hasEntries = useCallback(() => entries.current.length > 0, []);

  const undo = useCallback(() => {
    const entry = entries.current.pop();
    if (!entry) return;
    if (entry.kind === "text") {
      setText(entry.beforeText);
      toast({
        title: "Undo",
        description: entry.label
          ? `Reversed: ${entry.label}`
          : "Reverted AI change",
      });
      return;
    }
    const apply = setFields();
    if (!apply) return;
    apply(entry.beforeFields);
    toast({ title: "Undo", description: "Reverted autofill changes" });
  }, [setText, setFields]);

  return useMemo(
    () => ({ record, clear, hasEntries, undo }),
    [record, clear, hasEntries, undo],
  );
}
