import { useDeferredValue, useEffect, useMemo, useState } from "react";
import { getAllJournalEntries } from "@/lib/commands";
import { reportFailure } from "@/lib/errors";
import type { JournalEntry } from "@/lib/records";
import { toast } from "@/lib/toast";
import {
  type ContentFilterId,
  PERIODS,
  type PeriodId,
  type SortId,
  buildCopyText,
  computeStats,
  filterEntries,
  nextSort,
} from "./exploreLogic";

/** Writes the copy text of `entries` to the clipboard and says how it went. */
async function copyEntries(entries: JournalEntry[]): Promise<void> {
  const { text, blocks } = buildCopyText(entries);
  if (blocks === 0) {
    toast({
      title: "Nothing to copy",
      description:
        "No journal entries or accomplishments found in the filtered results",
      variant: "destructive",
    });
    return;
  }
  try {
    await navigator.clipboard.writeText(text);
    toast({
      title: "Copied to clipboard!",
      description: `${blocks} entries with journal content and accomplishments copied`,
    });
  } catch (error) {
    console.error("Failed to copy to clipboard:", error);
    toast({
      title: "Copy failed",
      description: "Failed to copy to clipboard. Please try again.",
      variant: "destructive",
    });
  }
}

/** The explore view's badge text: "3 entries · Last Week · journal". */
function summaryOf(count: number, period: PeriodId, content: ContentFilterId) {
  const periodBadge = PERIODS.find((p) => p.id === period)?.badge;
  return [
    `${count}${count === 1 ? " entry" : " entries"}`,
    ...(periodBadge ? [periodBadge] : []),
    ...(content !== "all" ? [content] : []),
  ].join(" · ");
}

/**
 * The explore view's journal, read once per showing, with its statistics,
 * filters, the entries they let through, and the copy of those entries.
 */
export function useExplore() {
  const [entries, setEntries] = useState<JournalEntry[]>([]);
  const [loading, setLoading] = useState(true);
  const [searchText, setSearchText] = useState("");
  const [content, setContent] = useState<ContentFilterId>("all");
  const [sort, setSort] = useState<SortId>("date-desc");
  const [period, setPeriod] = useState<PeriodId>("all-time");

  useEffect(() => {
    let mounted = true;
    getAllJournalEntries()
      .then((loaded) => {
        if (!mounted) return;
        setEntries(loaded);
      })
      .catch((error: unknown) =>
        reportFailure(
          "Failed to load entries",
          error,
          "Failed to load your journal entries",
        ),
      )
      .finally(() => {
        if (mounted) setLoading(false);
      });
    return () => {
      mounted = false;
    };
  }, []);

  const stats = useMemo(() => computeStats(entries), [entries]);
  // The field shows each keystroke at once; the entries, cloud and cards
  // follow in a render of their own, which a newer keystroke abandons.
  const query = useDeferredValue(searchText);
  const filtered = useMemo(
    () =>
      filterEntries(
        entries,
        { searchText: query, content, sort, period },
        new Date(),
      ),
    [entries, query, content, sort, period],
  );

  return {
    loading,
    entries,
    stats,
    filtered,
    summary: summaryOf(filtered.length, period, content),
    /** The line under "No entries found". */
    noneFoundText:
      query !== "" || content !== "all"
        ? "Try adjusting your search or filter criteria."
        : "Start journaling to see your entries here!",
    filtersSet: searchText !== "" || content !== "all" || period !== "all-time",
    searchText,
    setSearchText,
    content,
    setContent,
    period,
    setPeriod,
    sort,
    cycleSort: () => setSort(nextSort(sort)),
    /** Empties the text and resets content and period; the sort stays. */
    clear: () => {
      setSearchText("");
      setContent("all");
      setPeriod("all-time");
    },
    copy: () => copyEntries(filtered),
  };
}
