import { useCallback, useEffect, useRef, useState } from "react";
import { toDateKey } from "@/lib/dates";
import type { DayData, TodoItem } from "@/lib/records";
import type { FieldVisibility } from "@/shared/settings/settings";
import { loadDay } from "@/shared/journal/daySaver";
import { useCalendar } from "./useCalendar";

/** The selected day of the calendar and its data, with a per-day cache. */
export function useEntryData(fieldVisibility: FieldVisibility) {
  const calendar = useCalendar(fieldVisibility);
  const [selectedDate, setSelectedDate] = useState(() => toDateKey(new Date()));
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

  const selectDate = useCallback((date?: string | null) => {
    setSelectedDate(date ?? toDateKey(new Date()));
  }, []);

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
    handleTodosChange,
  };
}
