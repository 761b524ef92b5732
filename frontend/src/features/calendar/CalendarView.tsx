import { useCallback, useEffect, useMemo, useRef } from "react";
import { Card } from "@/components/ui/card";
import { toDateKey } from "@/lib/dates";
import type { MonthSummaryItem } from "@/lib/records";
import type { AppSettings } from "@/shared/settings/settings";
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
  const editing = useEntryEditing(data.reloadData);
  const { startEditing, stopEditing, editingDate } = editing;
  const { navigateByWeeks } = useWeekNavigation({
    selectedDate,
    currentMonth: calendar.currentMonth,
    setCurrentMonth: calendar.setCurrentMonth,
    setSelectedDate: selectDate,
  });
  // Only the latest request to open a day may open it.
  const openRequest = useRef(0);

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

  const { lastSelected } = data;
  const onEditSelectedDate = useCallback(() => {
    const date = lastSelected();
    showDate(date);
    void openDay(date);
  }, [lastSelected, showDate, openDay]);

  const navigation = useMemo<CalendarNavigation>(
    () => ({
      navigateMonth: calendar.navigateMonth,
      cycleFilter: calendar.cycleFilter,
      selectedDate,
      // A day chosen by key or from another view may lie in any month.
      setSelectedDate: showDate,
      onEditSelectedDate,
      navigateByWeeks,
      monthSummary: calendar.summary,
    }),
    [
      calendar.navigateMonth,
      calendar.cycleFilter,
      calendar.summary,
      selectedDate,
      showDate,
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
