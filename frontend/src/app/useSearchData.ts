import { useCallback, useEffect, useState } from "react";
import { getAllEntriesForSearch } from "@/lib/commands";
import type { DayData } from "@/lib/records";
import {
  type MonthEntries,
  toMonthEntries,
} from "@/features/search/searchLogic";

/** Explore's word reaches the opened search after this pause. */
const SEARCH_QUERY_DELAY_MS = 100;

/** Every day with an entry, by day key; undefined when the journal cannot be read. */
async function loadSearchDays(): Promise<Record<string, DayData> | undefined> {
  try {
    const days = await getAllEntriesForSearch();
    const map: Record<string, DayData> = {};
    for (const day of days) if (day.entry) map[day.entry.date] = day;
    return map;
  } catch (error) {
    console.error("Failed to load all entries for search:", error);
    return undefined;
  }
}

/**
 * The search modal's state and the whole journal it searches: read at start,
 * again each time the search opens, and whenever `reload` is called. Only the
 * search's form of it is kept: the days it is made from would be a second
 * copy of the journal held for as long as the page lives.
 */
export function useSearchData() {
  const [monthEntries, setMonthEntries] = useState<MonthEntries>({});
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState("");

  const reload = useCallback(
    () =>
      loadSearchDays().then(
        (found) =>
          found &&
          setMonthEntries((previous) => toMonthEntries(found, previous)),
      ),
    [],
  );

  const openSearch = useCallback(
    (show: boolean) => {
      setOpen(show);
      // Text written since the last load must be findable.
      if (show) void reload();
      else setQuery("");
    },
    [reload],
  );

  /** Opens the search on `word`. */
  const searchFor = useCallback(
    (word: string) => {
      openSearch(true);
      setTimeout(() => setQuery(word), SEARCH_QUERY_DELAY_MS);
    },
    [openSearch],
  );

  useEffect(() => {
    void reload();
  }, [reload]);

  return { open, query, monthEntries, openSearch, searchFor, reload };
}
