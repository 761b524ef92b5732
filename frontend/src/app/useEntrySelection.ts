import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { getEntryByDate } from "@/lib/commands";
import { reportFailure } from "@/lib/errors";
import type { JournalEntry } from "@/lib/records";
import { toast } from "@/lib/toast";
import type { CalendarNavigation } from "@/features/calendar/CalendarView";
import type {
  MatchedContent,
  SearchResult,
} from "@/features/search/searchResult";
import type { ViewMode } from "./useKeyboardShortcuts";

/** The calendar opens its editor on a chosen day after this pause. */
const EDIT_TRIGGER_DELAY_MS = 200;

export interface EntryDetail {
  entry: JournalEntry;
  query: string;
  matched: MatchedContent;
}

interface PendingEdit {
  date: string;
  /** The navigation of a calendar that had gone away when the edit was asked for. */
  stale: CalendarNavigation | null;
}

/**
 * From a search hit to the entry detail dialog, and from there to the
 * calendar's editor on that day.
 */
export function useEntrySelection({
  view,
  setView,
  calendarNav,
}: {
  view: ViewMode;
  setView: (view: ViewMode) => void;
  calendarNav: CalendarNavigation | null;
}) {
  const [detail, setDetail] = useState<EntryDetail | null>(null);
  const [pendingEdit, setPendingEdit] = useState<PendingEdit | null>(null);
  // The edit runs on the navigation published after the day was selected.
  const latestNav = useRef(calendarNav);
  useEffect(() => {
    latestNav.current = calendarNav;
  });

  const showResult = useCallback(
    async (result: SearchResult, query: string) => {
      if (!result.date) return;
      try {
        const day = await getEntryByDate(result.date);
        if (day.entry) {
          setDetail({
            entry: day.entry,
            query,
            matched: { type: result.type, text: result.content },
          });
        } else {
          toast({
            variant: "destructive",
            title: "Entry not found",
            description: "Could not load the entry for this date",
          });
        }
      } catch (error) {
        reportFailure(
          "Failed to load entry",
          error,
          "Failed to load the entry",
        );
      }
    },
    [],
  );

  const closeDetail = useCallback(() => setDetail(null), []);

  const editEntry = useCallback(
    (date: string) => {
      // A calendar shown later publishes a new navigation; the one kept from
      // an earlier visit drives nothing.
      setPendingEdit({
        date,
        stale: view === "calendar" ? null : calendarNav,
      });
      setView("calendar");
    },
    [view, calendarNav, setView],
  );

  useEffect(() => {
    if (!pendingEdit || view !== "calendar" || !calendarNav) return;
    if (calendarNav === pendingEdit.stale) return;
    const { date } = pendingEdit;
    console.log("Setting target edit date:", date);
    calendarNav.setSelectedDate(date);
    // eslint-disable-next-line react-hooks/set-state-in-effect -- the edit is handed over once
    setPendingEdit(null);
    setTimeout(() => {
      const edit = latestNav.current?.onEditSelectedDate;
      if (!edit) return;
      console.log("Triggering edit mode for:", date);
      edit();
    }, EDIT_TRIGGER_DELAY_MS);
  }, [pendingEdit, view, calendarNav]);

  return useMemo(
    () => ({ detail, showResult, closeDetail, editEntry }),
    [detail, showResult, closeDetail, editEntry],
  );
}

export type EntrySelection = ReturnType<typeof useEntrySelection>;
