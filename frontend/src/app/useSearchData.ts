import { useCallback, useRef, useState } from "react";
import { getAllEntriesForSearch } from "@/lib/commands";
import type { DayData } from "@/lib/records";
import {
  type MonthEntries,
  toMonthEntries,
} from "@/features/search/searchLogic";

/** Explore's word reaches the opened search after this pause. */
const SEARCH_QUERY_DELAY_MS = 100;

const NO_ENTRIES: MonthEntries = {};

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
 * The search modal's state and the whole journal it searches. The journal is
 * read each time the search opens, again on `reload` while it is open, and
 * let go when it closes: held for the life of the page it kept tens of
 * megabytes that only the open search uses.
 */
export function useSearchData() {
  const [monthEntries, setMonthEntries] = useState<MonthEntries>(NO_ENTRIES);
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState("");
  // Each opening is a session of its own: a read that ends after its session
  // closed must not bring the journal back.
  const session = useRef({ id: 0, open: false });

  const reload = useCallback(async () => {
    const current = session.current;
    if (!current.open) return;
    const id = current.id;
    const found = await loadSearchDays();
    if (found && current.open && current.id === id) {
      setMonthEntries(toMonthEntries(found));
    }
  }, []);

  const openSearch = useCallback(
    (show: boolean) => {
      setOpen(show);
      const current = session.current;
      if (show) {
        // Text written since the last reading must be findable.
        current.open = true;
        void reload();
      } else {
        current.open = false;
        current.id++;
        setQuery("");
        setMonthEntries(NO_ENTRIES);
      }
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

  return { open, query, monthEntries, openSearch, searchFor, reload };
}
