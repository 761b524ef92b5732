import { useCallback, useEffect, useMemo, useRef } from "react";
import { addUndoScope, nextEditMark } from "@/lib/editHistory";
import { toast } from "@/lib/toast";
import { SHORT_FIELDS, type ShortFields } from "./actions";

/** One AI change a writing view can take back. */
export type AiUndoEntry =
  | { kind: "text"; beforeText: string; afterText: string; label?: string }
  | {
      kind: "fields";
      beforeFields: Partial<ShortFields>;
      afterFields: Partial<ShortFields>;
    };

export interface AiUndoOptions {
  /** The zen writer (1) answers Ctrl+Z ahead of the view beneath it (0). */
  layer: number;
  /** The journal text as it stands now. */
  getText: () => string;
  setText: (text: string) => void;
  /** The other fields as they stand; absent where the view can't read them. */
  getFields?: () => ShortFields | undefined;
  setFields?: (fields: Partial<ShortFields>) => void;
  /** An AI action is running: nothing is taken back meanwhile. */
  busy: () => boolean;
}

const holds = (
  current: ShortFields | undefined,
  fields: Partial<ShortFields>,
): boolean =>
  current !== undefined &&
  SHORT_FIELDS.every(
    (field) => fields[field] === undefined || current[field] === fields[field],
  );

/**
 * A writing view's stack of AI changes, newest last, answering Ctrl+Z
 * through the page's edit history. A change is taken back only while its
 * text (or fields) still hold what the AI wrote: once the user has typed
 * there, Ctrl+Z takes back the typing first, so no typed text is lost.
 */
export function useAiUndo(options: AiUndoOptions) {
  const entries = useRef<Array<AiUndoEntry & { mark: number }>>([]);
  const latest = useRef(options);
  useEffect(() => {
    latest.current = options;
  });

  const record = useCallback((entry: AiUndoEntry) => {
    entries.current.push({ ...entry, mark: nextEditMark() });
  }, []);

  const clear = useCallback(() => {
    entries.current = [];
  }, []);

  useEffect(
    () =>
      addUndoScope({
        layer: options.layer,
        latest: () => {
          const { busy, getText, getFields, setText, setFields } =
            latest.current;
          const entry = entries.current.at(-1);
          if (!entry || busy()) return null;
          const takeBack = (apply: () => void, description: string) => ({
            mark: entry.mark,
            undo: () => {
              entries.current.pop();
              apply();
              toast({ title: "Undo", description });
            },
          });
          if (entry.kind === "text") {
            if (getText() !== entry.afterText) return null;
            return takeBack(
              () => setText(entry.beforeText),
              entry.label ? `Reversed: ${entry.label}` : "Reverted AI change",
            );
          }
          if (!setFields || !holds(getFields?.(), entry.afterFields)) {
            return null;
          }
          return takeBack(
            () => setFields(entry.beforeFields),
            "Reverted autofill changes",
          );
        },
      }),
    [options.layer],
  );

  return useMemo(() => ({ record, clear }), [record, clear]);
}
