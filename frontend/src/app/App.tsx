import { useCallback, useEffect, useRef, useState } from "react";
import { Settings } from "lucide-react";
import { Button } from "@/components/ui/button";
import { Toaster } from "@/components/ui/toaster";
import { useBackendEvent } from "@/lib/events";
import { AuthLoadingScreen } from "@/features/auth/AuthLoadingScreen";
import { LockScreen } from "@/features/auth/LockScreen";
import {
  type CalendarNavigation,
  CalendarView,
} from "@/features/calendar/CalendarView";
import {
  useOnboarding,
  useRatingPrompt,
} from "@/features/onboarding/useUsagePrompts";
import type { SearchResult } from "@/features/search/searchResult";
import type { TodayViewHandle } from "@/features/today/TodayView";
import { lazyPart } from "@/lib/lazyPart";
import { useSavedKeyCheck } from "@/shared/ai/useSavedKeyCheck";
import { useAuth } from "@/shared/auth/AuthProvider";
import { useSettings } from "@/shared/settings/SettingsProvider";
import { useTheme } from "@/shared/theme/ThemeProvider";
import { watchPrimaryColor } from "@/shared/theme/primaryColor";
import { useZenSession } from "@/shared/zen/ZenSession";
import { AppDialogs } from "./AppDialogs";
import { AppHeader } from "./AppHeader";
import { importOpenedFile } from "./importOpenedFile";
import { useEntrySelection } from "./useEntrySelection";
import { type ViewMode, useKeyboardShortcuts } from "./useKeyboardShortcuts";
import { useQuickAccess } from "./useQuickAccess";
import { useSearchData } from "./useSearchData";

// The calendar and the lock screen are the first screens; the other views
// and the tour come when first shown.
const TodayView = lazyPart("the Today view", () =>
  import("@/features/today/TodayView").then((m) => m.TodayView),
);
const ExploreView = lazyPart("Explore", () =>
  import("@/features/explore/ExploreView").then((m) => m.ExploreView),
);
const ZenSessionWriter = lazyPart("the zen writer", () =>
  import("@/features/zen/ZenSessionWriter").then((m) => m.ZenSessionWriter),
);
const OnboardingCarousel = lazyPart("the tour", () =>
  import("@/features/onboarding/OnboardingCarousel").then(
    (m) => m.OnboardingCarousel,
  ),
);

/** A todo created over the zen writer hands the focus back after this pause. */
const ZEN_REFOCUS_DELAY_MS = 100;

const noop = () => {};

export default function App() {
  const { settings } = useSettings();
  const { theme, setTheme } = useTheme();
  const auth = useAuth();
  const { showOnboarding, completeOnboarding } = useOnboarding();
  const rating = useRatingPrompt();
  const zen = useZenSession();
  useSavedKeyCheck();

  const [view, setView] = useState<ViewMode>("calendar");
  const viewRef = useRef(view);
  useEffect(() => {
    viewRef.current = view;
  });
  const today = useRef<TodayViewHandle>(null);

  const [showHelp, setShowHelp] = useState(false);
  const [showSettings, setShowSettings] = useState(false);
  const [showTodo, setShowTodo] = useState(false);
  const [showTodoList, setShowTodoList] = useState(false);
  const [calendarNav, setCalendarNav] = useState<CalendarNavigation | null>(
    null,
  );
  const [zenOnMount, setZenOnMount] = useState(false);
  const jumpedToToday = useRef(false);
  const [todoRefresh, setTodoRefresh] = useState(0);

  // ---- Start-up and the desktop ------------------------------------------
  useEffect(() => {
    if (!settings.focusOnTodayAtStartup || jumpedToToday.current) return;
    jumpedToToday.current = true;
    setView("today");
    setZenOnMount(true);
  }, [settings.focusOnTodayAtStartup]);

  const search = useSearchData();

  // The Today view opens the writer once it is mounted and its day has loaded: coming from
  // another view it mounts only after a render, which a fixed delay could not wait for.
  const bringTodayForward = useCallback(() => {
    setView("today");
    setZenOnMount(true);
  }, []);
  useQuickAccess(settings.shortcuts.openAppAndFocusToday, bringTodayForward);

  useBackendEvent<string>(
    "tavrin-file-opened",
    (path) => void importOpenedFile(path),
    "file-open",
  );

  useEffect(
    () => watchPrimaryColor(settings.primaryColor),
    [settings.primaryColor],
  );

  // ---- Answers of the views and dialogs ----------------------------------
  const { reload: reloadSearch } = search;
  const { focusWriter } = zen;
  const onTodoCreated = useCallback(() => {
    void reloadSearch();
    setTodoRefresh((n) => n + 1);
    // Over the zen writer, the writing goes on where it was.
    setTimeout(focusWriter, ZEN_REFOCUS_DELAY_MS);
  }, [reloadSearch, focusWriter]);

  const selection = useEntrySelection({ view, setView, calendarNav });
  const onSelectResult = useCallback(
    (result: SearchResult, query: string) => {
      void selection.showResult(result, query);
    },
    [selection],
  );

  const onEntryChange = useCallback(() => {
    if (viewRef.current === "calendar") void reloadSearch();
  }, [reloadSearch]);
  const onZenMountHandled = useCallback(() => setZenOnMount(false), []);

  // ---- Keyboard map ------------------------------------------------------
  // What is written here goes nowhere: no view opened the writer.
  const { open: openZen } = zen;
  const enterEmptyZen = useCallback(
    () => openZen({ text: "", setText: noop }),
    [openZen],
  );

  const locked = auth.isLoading || (auth.isAuthConfigured && !auth.isUnlocked);
  useKeyboardShortcuts({
    enabled: !locked,
    onSave: view === "today" ? () => void today.current?.save() : undefined,
    viewMode: view,
    setViewMode: setView,
    navigateMonth: calendarNav?.navigateMonth ?? noop,
    cycleCalendarFilter: calendarNav?.cycleFilter ?? noop,
    selectedDate: calendarNav?.selectedDate ?? null,
    setSelectedDate: calendarNav?.setSelectedDate ?? noop,
    onEditSelectedDate: calendarNav?.onEditSelectedDate ?? noop,
    navigateByWeeks: (direction) =>
      void calendarNav?.navigateByWeeks(direction),
    monthSummary: calendarNav?.monthSummary ?? [],
    toggleTheme: () => setTheme(theme === "light" ? "dark" : "light"),
    enterZen: enterEmptyZen,
    exitZen: zen.close,
    zenMode: zen.source !== null,
    setShowSearchModal: search.openSearch,
    setShowHelpModal: setShowHelp,
    setShowSettingsModal: setShowSettings,
    setShowTodoModal: setShowTodo,
    setShowTodoListModal: setShowTodoList,
  });

  // ---- Screens -----------------------------------------------------------
  if (locked) {
    return (
      <>
        {auth.isLoading ? (
          <AuthLoadingScreen />
        ) : (
          <LockScreen onUnlocked={auth.unlock} />
        )}
        <Toaster />
      </>
    );
  }

  return (
    <>
      {/* A rail down the left edge keeps every view clear of the settings
          button fixed in the bottom left corner (24 px in, 44 px wide), with
          a gap, whatever is scrolled past it. */}
      <div className="min-h-screen bg-background pl-13">
        {showOnboarding && (
          <OnboardingCarousel onComplete={completeOnboarding} />
        )}
        <ZenSessionWriter
          when={zen.source !== null}
          onShowTodoModal={() => setShowTodo(true)}
          todoRefreshTrigger={todoRefresh}
        />

        <AppHeader
          view={view}
          setView={setView}
          useMonochromeIcons={settings.useMonochromeIcons}
        />

        {/* Room at the end of each view, so that its last controls can be
            scrolled clear of the settings button fixed in the corner. */}
        <main className="pb-20">
          {view === "calendar" && (
            <CalendarView
              settings={settings}
              onNavigationChange={setCalendarNav}
            />
          )}
          {view === "today" && (
            <TodayView
              ref={today}
              settings={settings}
              onEntryChange={onEntryChange}
              shouldEnterZenOnMount={zenOnMount}
              onZenMountHandled={onZenMountHandled}
            />
          )}
          {view === "explore" && (
            <ExploreView onOpenSearch={search.searchFor} />
          )}
        </main>

        <Button
          variant="outline"
          size="icon"
          title="Settings"
          onClick={() => setShowSettings(true)}
          className="fixed bottom-6 left-6 rounded-xl shadow-sm"
        >
          <Settings className="size-5" />
          <span className="sr-only">Open settings</span>
        </Button>

        <AppDialogs
          help={{ open: showHelp, onOpenChange: setShowHelp }}
          todo={{
            open: showTodo,
            onOpenChange: setShowTodo,
            date: zen.source?.day,
          }}
          todoList={{ open: showTodoList, onOpenChange: setShowTodoList }}
          settings={{ open: showSettings, onOpenChange: setShowSettings }}
          search={search}
          selection={selection}
          rating={rating}
          onSelectResult={onSelectResult}
          onTodoCreated={onTodoCreated}
        />
      </div>
      <Toaster />
    </>
  );
}
