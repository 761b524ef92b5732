import { useCallback, useRef, useState } from "react";
import type { DayData } from "@/lib/records";
import { reportSaveFailure } from "@/lib/errors";
import {
  type DayFields,
  EMPTY_FIELDS,
  trimmedPayload,
} from "@/shared/journal/daySaver";
import { useDaySaver } from "@/shared/journal/useDaySaver";

const AUTOSAVE_DELAY_MS = 500;

function reportSaveError(error: unknown): void {
  reportSaveFailure("[use-entry-editing] Save failed", error);
}

/**
 * The editing state behind the calendar's entry editor: the day open in it,
 * its four texts, their saving (500 ms after the last change, at once on
 * `forceSave` and when the day is left), and the texts a sync brings
 * (`onJournalRefreshed` hears of a day's journal as a sync left it).
 */
export function useEntryEditing(
  onDataChanged?: () => void | Promise<void>,
  onJournalRefreshed?: (date: string, journal: string) => void,
) {
  const [editingDate, setEditingDate] = useState<string | null>(null);
  const [fields, setFields] = useState<DayFields>(EMPTY_FIELDS);
  const [loadFailed, setLoadFailed] = useState(false);
  // The day on screen, for operations that outlive the render they came from.
  const shown = useRef<string | null>(null);

  const saver = useDaySaver({
    delay: AUTOSAVE_DELAY_MS,
    toPayload: trimmedPayload,
    onSaved: async () => {
      await onDataChanged?.();
    },
    onAutosave: (done) => void done.catch(reportSaveError),
    onLeaveError: reportSaveError,
    shownDays: () => (shown.current ? [shown.current] : []),
    onRefreshed: (date, refreshed) => {
      if (shown.current === date) setFields(refreshed);
      onJournalRefreshed?.(date, refreshed.journal);
    },
  });

  const save = useCallback(
    async (date: string) => {
      try {
        await saver.flush(date);
      } catch (error) {
        reportSaveError(error);
        throw error;
      }
    },
    [saver],
  );

  const forceSave = useCallback(async () => {
    const date = shown.current;
    if (!date) {
      console.log(
        "[use-entry-editing] No day is being edited; nothing to save",
      );
      return;
    }
    await save(date);
  }, [save]);

  /**
   * Opens a day. With `data` (null for a day without an entry) the texts come
   * from it; with `loadFailed` the day is shown read-only. A day left with
   * unsaved changes is written at once.
   */
  const startEditing = useCallback(
    (
      date: string,
      data?: DayData | null,
      options: { loadFailed?: boolean } = {},
    ) => {
      console.log("[use-entry-editing] Start editing", date);
      const previous = shown.current;
      if (previous && previous !== date) void save(previous).catch(() => {});
      shown.current = date;
      setEditingDate(date);
      if (options.loadFailed) saver.loadFailed(date);
      const next =
        data !== undefined && !options.loadFailed
          ? saver.loaded(date, data)
          : saver.fields(date);
      setFields(next);
      setLoadFailed(!saver.canEdit(date));
    },
    [saver, save],
  );

  /** Saves the day and closes it; fails, leaving the day open, when the save fails. */
  const stopEditing = useCallback(async () => {
    const date = shown.current;
    if (date) await save(date);
    console.log("[use-entry-editing] Stop editing", date);
    shown.current = null;
    setEditingDate(null);
    setFields(EMPTY_FIELDS);
    setLoadFailed(false);
  }, [save]);

  // Change operations are bound to the day of the render that made them, so
  // text handed back later (the zen writer, an AI answer) reaches that day.
  const change = useCallback(
    (date: string | null, partial: Partial<DayFields>) => {
      if (!date || !saver.change(date, partial)) return;
      if (shown.current === date) setFields((f) => ({ ...f, ...partial }));
    },
    [saver],
  );

  const handleGratitudeChange = useCallback(
    (text: string) => change(editingDate, { gratitude: text }),
    [change, editingDate],
  );
  const handleMemoryChange = useCallback(
    (text: string) => change(editingDate, { memory: text }),
    [change, editingDate],
  );
  const handleAccomplishmentsChange = useCallback(
    (text: string) => change(editingDate, { accomplishments: text }),
    [change, editingDate],
  );
  const handleJournalChange = useCallback(
    (text: string) => change(editingDate, { journal: text }),
    [change, editingDate],
  );

  /** The day open in the editor as of now, ahead of the render that shows it. */
  const currentDay = useCallback(() => shown.current, []);

  return {
    editingDate,
    currentDay,
    editGratitude: fields.gratitude,
    editMemory: fields.memory,
    editAccomplishments: fields.accomplishments,
    editJournal: fields.journal,
    loadFailed,
    startEditing,
    stopEditing,
    forceSave,
    handleGratitudeChange,
    handleMemoryChange,
    handleAccomplishmentsChange,
    handleJournalChange,
    forceGratitudeSave: forceSave,
    forceMemorySave: forceSave,
    forceAccomplishmentsSave: forceSave,
  };
}

export type EntryEditing = ReturnType<typeof useEntryEditing>;
