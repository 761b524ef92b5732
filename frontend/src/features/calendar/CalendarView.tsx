import { useCallback, useEffect, useMemo, useRef } from "react";
import { Card } from "@/components/ui/card";
import { toDateKey } from "@/lib/dates";
import type { MonthSummaryItem } from "@/lib/records";
import type { AppSettings } from "@/shared/settings/settings";
import { useZenSession } from "@/shared/zen/ZenSession";
import { CalendarEntryEditor } from "./CalendarEntryEditor";
import { useEntryEditing } from "./useEntryEditing";
import { loadDay } from "@/shared/journal/daySaver";
import { CalendarGrid } from "./CalendarGrid";
import { CalendarHeader } from "./CalendarHeader";
import { TodoListCard } from "./TodoListCard";
import type { MonthDirection } from "./useCalendar";
import { useEntryData } from "./useEntryData";
import { type WeekDirection, useWeekNavigation } from "./useWeekNavigation";

/** What the App's keyboard map drives the calendar with. */
export interface CalendarNavigation {
  navigateMonth: (direction: MonthDirection) => void;
  cycleFilter: () => void;
  selectedDate: string | null;
  setSelectedDate: (date: string | null) => void;
  onEditSelectedDate: () => void;
  navigateByWeeks: (direction: WeekDirection) => Promise<void>;
  monthSummary: MonthSummaryItem[];
}

export interface CalendarViewProps {
  settings: AppSettings;
  onNavigationChange?: (navigation: CalendarNavigation) => void;
}

const ignore = () => {};

/** The month calendar with the editor and todos of the selected day. */
export function CalendarView({
  settings,
  onNavigationChange,
}: CalendarViewProps) {
  const { fieldVisibility, useMonochromeIcons, weekStartsOnMonday } = settings;
  const data = useEntryData(fieldVisibility);
  const { calendar, selectedDate, selectedDateData, selectDate, showDate } =
    data;
  const { refreshDay: refreshZen } = useZenSession();
  const editing = useEntryEditing(data.reloadData, refreshZen);
  const { startEditing, stopEditing, editingDate, currentDay } = editing;
  // Only the latest request to open a day may open it.
  const openRequest = useRef(0);
  const editorRef = useRef<HTMLDivElement>(null);

  const openDay = useCallback(
    async (date: string) => {
      const request = ++openRequest.current;
      try {
        const day = await loadDay(date);
        if (request === openRequest.current) startEditing(date, day);
      } catch (error) {
        console.error("[calendar-view] Failed to load day:", error);
        if (request === openRequest.current) {
          startEditing(date, null, { loadFailed: true });
        }
      }
    },
    [startEditing],
  );

  useEffect(() => {
    console.log(
      "[calendar-view] Mount effect running - simulating click on today",
    );
    void openDay(toDateKey(new Date()));
  }, [openDay]);

  const onDateClick = useCallback(
    async (date: string) => {
      if (editingDate) {
        try {
          await stopEditing();
        } catch {
          // The editor keeps the unsaved day and has said why.
          return;
        }
      }
      if (date !== selectedDate) selectDate(date);
      await openDay(date);
    },
    [editingDate, stopEditing, selectedDate, selectDate, openDay],
  );

  /**
   * Selects a day by key and opens it in the editor, so that the editor and
   * the todo card show the selected day. The day being left is written first,
   * as a click does; when that fails, everything stays on it.
   */
  const followDay = useCallback(
    async (date: string, select: (date: string) => void) => {
      const leaving = currentDay();
      if (leaving !== null && leaving !== date) {
        try {
          await stopEditing();
        } catch {
          // The editor keeps the unsaved day and has said why.
          return;
        }
      }
      select(date);
      if (leaving !== date) await openDay(date);
    },
    [currentDay, stopEditing, openDay],
  );

  const selectAndEdit = useCallback(
    (date: string | null) =>
      void followDay(date ?? toDateKey(new Date()), showDate),
    [followDay, showDate],
  );

  const followWeek = useCallback(
    (date: string) => void followDay(date, selectDate),
    [followDay, selectDate],
  );
  const { navigateByWeeks } = useWeekNavigation({
    selectedDate,
    currentMonth: calendar.currentMonth,
    setCurrentMonth: calendar.setCurrentMonth,
    setSelectedDate: followWeek,
  });

  const { lastSelected } = data;
  const onEditSelectedDate = useCallback(() => {
    const date = lastSelected();
    showDate(date);
    void openDay(date).then(() => {
      // Asked for by name (from a search hit, or Enter): the editor may open
      // below the fold, so the page brings it into view.
      requestAnimationFrame(() =>
        editorRef.current?.scrollIntoView?.({ block: "start" }),
      );
    });
  }, [lastSelected, showDate, openDay]);

  const navigation = useMemo<CalendarNavigation>(
    () => ({
      navigateMonth: calendar.navigateMonth,
      cycleFilter: calendar.cycleFilter,
      selectedDate,
      // A day chosen by key or from another view may lie in any month.
      setSelectedDate: selectAndEdit,
      onEditSelectedDate,
      navigateByWeeks,
      monthSummary: calendar.summary,
    }),
    [
      calendar.navigateMonth,
      calendar.cycleFilter,
      calendar.summary,
      selectedDate,
      selectAndEdit,
      onEditSelectedDate,
      navigateByWeeks,
    ],
  );
  useEffect(() => {
    onNavigationChange?.(navigation);
  }, [navigation, onNavigationChange]);

  const today = toDateKey(new Date());
  const showTodos =
    editingDate !== null &&
    (selectedDate >= today || (selectedDateData?.todos.length ?? 0) > 0);
  const saveQuietly = () => void editing.forceSave().catch(ignore);

  return (
    <div className="container mx-auto flex flex-col gap-6 py-6 xl:flex-row">
      <Card className="p-6 lg:w-3/4 xl:w-3/4">
        <CalendarHeader
          currentMonth={calendar.currentMonth}
          filter={calendar.filter}
          useMonochromeIcons={useMonochromeIcons}
          fieldVisibility={fieldVisibility}
          onFilterChange={calendar.setFilter}
          onNavigateMonth={calendar.navigateMonth}
        />
        <div className="mt-6">
          <CalendarGrid
            currentMonth={calendar.currentMonth}
            weekStartsOnMonday={weekStartsOnMonday}
            summary={calendar.summary}
            filter={calendar.filter}
            selectedDate={selectedDate}
            useMonochromeIcons={useMonochromeIcons}
            fieldVisibility={fieldVisibility}
            onDateClick={(date) => void onDateClick(date)}
            onDateDoubleClick={(date) => void openDay(date)}
            getFilteredContent={calendar.getFilteredContent}
          />
        </div>
      </Card>
      {/* A quarter beside the grid in the row layout; under it, the full width. */}
      <div className="flex flex-col gap-4 xl:w-1/4">
        {editingDate !== null && (
          <CalendarEntryEditor
            ref={editorRef}
            editingDate={editingDate}
            editGratitude={editing.editGratitude}
            editMemory={editing.editMemory}
            editAccomplishments={editing.editAccomplishments}
            editJournal={editing.editJournal}
            useMonochromeIcons={useMonochromeIcons}
            fieldVisibility={fieldVisibility}
            onGratitudeChange={editing.handleGratitudeChange}
            onMemoryChange={editing.handleMemoryChange}
            onAccomplishmentsChange={editing.handleAccomplishmentsChange}
            onJournalChange={editing.handleJournalChange}
            onGratitudeBlur={saveQuietly}
            onMemoryBlur={saveQuietly}
            onAccomplishmentsBlur={saveQuietly}
            handleAutosave={editing.forceSave}
            loadFailed={editing.loadFailed}
            onRetryLoad={() => void openDay(editingDate)}
          />
        )}
        {showTodos && (
          <TodoListCard
            todos={selectedDateData?.todos ?? []}
            date={selectedDate}
            onTodosChange={data.handleTodosChange}
          />
        )}
      </div>
    </div>
  );
}
