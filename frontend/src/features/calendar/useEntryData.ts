import { useCallback, useEffect, useRef, useState } from "react";
import { fromDateKey, toDateKey, toMonthKey } from "@/lib/dates";
import { onJournalImport } from "@/lib/journalImports";
import type { DayData, TodoItem } from "@/lib/records";
import type { FieldVisibility } from "@/shared/settings/settings";
import { loadDay } from "@/shared/journal/daySaver";
import { useCalendar } from "./useCalendar";

/** The selected day of the calendar and its data, with a per-day cache. */
export function useEntryData(fieldVisibility: FieldVisibility) {
  const calendar = useCalendar(fieldVisibility);
  const [selectedDate, setSelectedDate] = useState(() => toDateKey(new Date()));
  // The day selected last, ahead of the render that shows it: an operation
  // handed out by an earlier render still acts on it.
  const latestSelected = useRef(selectedDate);
  const [loadedDay, setLoadedDay] = useState<{
    date: string;
    data: DayData;
  } | null>(null);
  const cache = useRef(new Map<string, DayData>());
  // An answer for a day no longer selected is simply not shown.
  const selectedDateData =
    loadedDay?.date === selectedDate ? loadedDay.data : null;

  const loadEntryForDate = useCallback(async (date: string, force = false) => {
    const cached = cache.current.get(date);
    if (!force && cached) {
      setLoadedDay({ date, data: cached });
      return;
    }
    try {
      const data = await loadDay(date);
      cache.current.set(date, data);
      setLoadedDay({ date, data });
    } catch (error) {
      console.error("[use-entry-data] Failed to load entry for date:", error);
    }
  }, []);

  useEffect(() => {
    void loadEntryForDate(selectedDate);
  }, [selectedDate, loadEntryForDate]);

  const { reload } = calendar;
  /** After a save: the month summary and the selected day read again. */
  const reloadData = useCallback(async () => {
    await reload();
    await loadEntryForDate(selectedDate, true);
    cache.current.clear();
  }, [reload, loadEntryForDate, selectedDate]);

  // A sync that brought other devices' changes may have changed any day
  // shown: the month's dots and the selected day's todos are read again.
  const latestReload = useRef(reloadData);
  useEffect(() => {
    latestReload.current = reloadData;
  });
  useEffect(
    () =>
      onJournalImport(() => {
        cache.current.clear();
        void latestReload.current();
      }),
    [],
  );

  /** Selects a day of the month shown (today when none is given). */
  const selectDate = useCallback((date?: string | null) => {
    const day = date ?? toDateKey(new Date());
    latestSelected.current = day;
    setSelectedDate(day);
  }, []);

  const { setCurrentMonth } = calendar;
  /** Selects a day (today when none is given) and shows its month. */
  const showDate = useCallback(
    (date?: string | null) => {
      const day = date ?? toDateKey(new Date());
      selectDate(day);
      setCurrentMonth(toMonthKey(fromDateKey(day)));
    },
    [selectDate, setCurrentMonth],
  );

  const lastSelected = useCallback(() => latestSelected.current, []);

  const handleTodosChange = useCallback((todos: TodoItem[]) => {
    setLoadedDay((current) => {
      if (!current) return current;
      const data = { ...current.data, todos };
      // Keep the cache in step so coming back to the day shows the new list.
      if (cache.current.has(current.date))
        cache.current.set(current.date, data);
      return { date: current.date, data };
    });
  }, []);

  return {
    selectedDate,
    selectedDateData,
    calendar,
    loadEntryForDate,
    reloadData,
    selectDate,
    showDate,
    lastSelected,
    handleTodosChange,
  };
}
