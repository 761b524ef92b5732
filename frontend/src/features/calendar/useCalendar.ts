import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { getMonthSummary } from "@/lib/commands";
import { toMonthKey } from "@/lib/dates";
import type { DayData, MonthSummaryItem } from "@/lib/records";
import type { FieldVisibility } from "@/shared/settings/settings";
import { loadDay } from "@/shared/journal/daySaver";

export type CalendarFilter = "all" | "memory" | "gratitude" | "accomplishment";
export type MonthDirection = "prev" | "next";

/** "all", then the filter of every visible field. */
export function availableFilters(
  visibility: FieldVisibility,
): CalendarFilter[] {
  const filters: CalendarFilter[] = ["all"];
  if (visibility.memory) filters.push("memory");
  if (visibility.gratitude) filters.push("gratitude");
  if (visibility.accomplishments) filters.push("accomplishment");
  return filters;
}

const FLAG: Record<Exclude<CalendarFilter, "all">, keyof MonthSummaryItem> = {
  memory: "hasMemory",
  gratitude: "hasGratitude",
  accomplishment: "hasAccomplishment",
};

/** The month key one month before or after `month`. */
export function shiftMonth(month: string, direction: MonthDirection): string {
  const [year, m] = month.split("-").map(Number);
  return toMonthKey(new Date(year, m - 1 + (direction === "prev" ? -1 : 1), 1));
}

/** The text a filter shows for a day's entry, or null when it has none. */
function filteredContent(
  filter: CalendarFilter,
  data: DayData | undefined,
): string | null {
  const entry = data?.entry;
  if (filter === "all" || !entry) return null;
  if (filter === "memory") return entry.memory || null;
  const list =
    filter === "gratitude" ? entry.gratitudes : entry.accomplishments;
  return list.length > 0 ? list.join(", ") : null;
}

/** The month shown, its summary and the filter over it. */
export function useCalendar(fieldVisibility: FieldVisibility) {
  const [currentMonth, setShownMonth] = useState(() => toMonthKey(new Date()));
  // Month steps wait for the next frame and are drawn together: a held key
  // asks for months faster than they can be drawn, and each drawn in turn
  // would keep the grid moving long after the key is let go.
  const requestedMonth = useRef(currentMonth);
  const frame = useRef<number | null>(null);
  useEffect(
    () => () => {
      if (frame.current !== null) cancelAnimationFrame(frame.current);
    },
    [],
  );
  const [cache, setCache] = useState(
    () => new Map<string, MonthSummaryItem[]>(),
  );
  const [lastFetched, setLastFetched] = useState<MonthSummaryItem[]>([]);
  const summary = cache.get(currentMonth) ?? lastFetched;

  const available = useMemo(
    () => availableFilters(fieldVisibility),
    [fieldVisibility],
  );
  const [chosenFilter, setFilter] = useState<CalendarFilter>("all");
  // A filter whose field was hidden becomes "all", and stays "all" when the
  // field is shown again.
  const filter = available.includes(chosenFilter) ? chosenFilter : "all";
  if (filter !== chosenFilter) setFilter(filter);
  const [entries, setEntries] = useState(() => new Map<string, DayData>());

  useEffect(() => {
    let active = true;
    getMonthSummary(currentMonth).then(
      (items) => {
        if (!active) return;
        setCache((old) => new Map(old).set(currentMonth, items));
        setLastFetched(items);
      },
      (error: unknown) =>
        console.error("[use-calendar] Failed to load month summary:", error),
    );
    return () => {
      active = false;
    };
  }, [currentMonth]);

  // Set by `reload`: the load that follows its summary skips days that fail
  // instead of abandoning the whole month.
  const skipFailedDays = useRef(false);

  useEffect(() => {
    const skipFailures = skipFailedDays.current;
    skipFailedDays.current = false;
    if (filter === "all") {
      // eslint-disable-next-line react-hooks/set-state-in-effect -- a later filter must not show these days
      setEntries((old) => (old.size === 0 ? old : new Map()));
      return;
    }
    let active = true;
    const load = async () => {
      const loaded = new Map<string, DayData>();
      // One request at a time, in summary order; a load overtaken by another
      // month or filter asks for no more days.
      for (const item of summary.filter((row) => row[FLAG[filter]])) {
        if (!active) return;
        let data: DayData;
        try {
          data = await loadDay(item.date);
        } catch (error) {
          if (!skipFailures) throw error;
          console.error(
            `[use-calendar] Failed to load entry for ${item.date}:`,
            error,
          );
          continue;
        }
        if (data.entry) loaded.set(item.date, data);
      }
      if (active) setEntries(loaded);
    };
    load().catch((error: unknown) =>
      console.error("[use-calendar] Failed to load month entries:", error),
    );
    return () => {
      active = false;
    };
  }, [filter, summary]);

  const getFilteredContent = useCallback(
    (date: string) => filteredContent(filter, entries.get(date)),
    [filter, entries],
  );

  const cycleFilter = useCallback(() => {
    setFilter((current) => {
      const index = available.indexOf(current);
      // A filter not among the available ones moves to "all".
      return index < 0 ? "all" : available[(index + 1) % available.length];
    });
  }, [available]);

  const setCurrentMonth = useCallback((month: string) => {
    if (frame.current !== null) cancelAnimationFrame(frame.current);
    frame.current = null;
    requestedMonth.current = month;
    setShownMonth(month);
  }, []);

  const navigateMonth = useCallback((direction: MonthDirection) => {
    requestedMonth.current = shiftMonth(requestedMonth.current, direction);
    frame.current ??= requestAnimationFrame(() => {
      frame.current = null;
      setShownMonth(requestedMonth.current);
    });
  }, []);

  /** Fetches this month's summary again; the cache then holds only this month. */
  const reload = useCallback(async () => {
    try {
      const items = await getMonthSummary(currentMonth);
      // A month asked for meanwhile fetches its own summary; this answer
      // must not replace it.
      if (requestedMonth.current !== currentMonth) return;
      skipFailedDays.current = true;
      setCache(new Map([[currentMonth, items]]));
      setLastFetched(items);
    } catch (error) {
      console.error("[use-calendar] Failed to reload month summary:", error);
    }
  }, [currentMonth]);

  return {
    currentMonth,
    setCurrentMonth,
    summary,
    filter,
    setFilter,
    cycleFilter,
    navigateMonth,
    getFilteredContent,
    reload,
  };
}

export type Calendar = ReturnType<typeof useCalendar>;
