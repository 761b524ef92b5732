import {
  type ReactNode,
  useCallback,
  useEffect,
  useMemo,
  useRef,
  useState,
} from "react";
import { Settings } from "lucide-react";
import { CalendarIcon, DocumentIcon, SearchIcon } from "@/components/icons";
import { Button } from "@/components/ui/button";
import { Toaster } from "@/components/ui/toaster";
import {
  CommandError,
  focusWindow,
  getAllEntriesForSearch,
  registerGlobalShortcut,
} from "@/lib/commands";
import { useBackendEvent } from "@/lib/events";
import type { DayData } from "@/lib/records";
import { AuthLoadingScreen } from "@/features/auth/AuthLoadingScreen";
import { LockScreen } from "@/features/auth/LockScreen";
import { useAuth } from "@/shared/auth/AuthProvider";
import {
  type CalendarNavigation,
  CalendarView,
} from "@/features/calendar/CalendarView";
import { ExploreView } from "@/features/explore/ExploreView";
import {
  OnboardingCarousel,
  RatingPrompt,
  useOnboarding,
  useRatingPrompt,
} from "@/features/onboarding";
import { useQuickAccessShortcut } from "@/features/quick-access/useQuickAccessShortcut";
import { EntryDetailDialog } from "@/features/search/EntryDetailDialog";
import { SearchModal } from "@/features/search/SearchModal";
import { toMonthEntries } from "@/features/search/searchLogic";
import type { SearchResult } from "@/features/search/searchResult";
import { useSettings } from "@/shared/settings/SettingsProvider";
import { SettingsDialog } from "@/features/settings-dialog";
import { useTheme } from "@/shared/theme/ThemeProvider";
import { ThemeToggle } from "@/shared/theme/ThemeToggle";
import { watchPrimaryColor } from "@/shared/theme/primaryColor";
import { type TodayViewHandle, TodayView } from "@/features/today/TodayView";
import { QuickTodoDialog } from "@/features/todos/QuickTodoDialog";
import { UncompletedTodosDialog } from "@/features/todos/UncompletedTodosDialog";
import { ZenSessionWriter } from "@/features/zen/ZenSessionWriter";
import { useZenSession } from "@/shared/zen/ZenSession";
import { KeyboardShortcutsDialog } from "./KeyboardShortcutsDialog";
import { useEntrySelection } from "./useEntrySelection";
import { importOpenedFile } from "./importOpenedFile";
import { type ViewMode, useKeyboardShortcuts } from "./useKeyboardShortcuts";

/** After a quick-access event, the Today view has this long to come up. */
const QUICK_ACCESS_ZEN_DELAY_MS = 200;
/** Explore's word reaches the opened search after this pause. */
const SEARCH_QUERY_DELAY_MS = 100;
/** A todo created over the zen writer hands the focus back after this pause. */
const ZEN_REFOCUS_DELAY_MS = 100;

const VIEWS: Array<{
  id: ViewMode;
  emoji: string;
  label: string;
  icon: typeof CalendarIcon;
}> = [
  { id: "calendar", emoji: "📅", label: "Calendar", icon: CalendarIcon },
  { id: "today", emoji: "✨", label: "Today", icon: DocumentIcon },
  { id: "explore", emoji: "🔍", label: "Explore", icon: SearchIcon },
];

const noop = () => {};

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

export default function App() {
  const { settings } = useSettings();
  const { theme, setTheme } = useTheme();
  const auth = useAuth();
  const { showOnboarding, completeOnboarding } = useOnboarding();
  const rating = useRatingPrompt();
  const zen = useZenSession();

  const [view, setView] = useState<ViewMode>("calendar");
  const viewRef = useRef(view);
  useEffect(() => {
    viewRef.current = view;
  });
  const today = useRef<TodayViewHandle>(null);

  const [showHelp, setShowHelp] = useState(false);
  const [showSearch, setShowSearch] = useState(false);
  const [showSettings, setShowSettings] = useState(false);
  const [showTodo, setShowTodo] = useState(false);
  const [showTodoList, setShowTodoList] = useState(false);
  const [searchQuery, setSearchQuery] = useState("");
  const [searchDays, setSearchDays] = useState<Record<string, DayData>>({});
  const [calendarNav, setCalendarNav] = useState<CalendarNavigation | null>(
    null,
  );
  const [zenOnMount, setZenOnMount] = useState(false);
  const jumpedToToday = useRef(false);
  const [todoRefresh, setTodoRefresh] = useState(0);

  // ---- Search data -------------------------------------------------------
  const loadSearchData = useCallback(
    () => loadSearchDays().then((days) => days && setSearchDays(days)),
    [],
  );
  const monthEntries = useMemo(() => toMonthEntries(searchDays), [searchDays]);

  const openSearch = useCallback(
    (open: boolean) => {
      setShowSearch(open);
      // Text written since the last load must be findable.
      if (open) void loadSearchData();
      else setSearchQuery("");
    },
    [loadSearchData],
  );

  // ---- Start-up steps ----------------------------------------------------
  useEffect(() => {
    if (!settings.focusOnTodayAtStartup || jumpedToToday.current) return;
    jumpedToToday.current = true;
    setView("today");
    setZenOnMount(true);
  }, [settings.focusOnTodayAtStartup]);

  useEffect(() => {
    void loadSearchData();
  }, [loadSearchData]);

  const handleQuickAccess = useCallback(async () => {
    try {
      await focusWindow();
    } catch (error) {
      // A window that answered, even with a failure, is there to write in.
      if (!(error instanceof CommandError)) {
        console.error("Failed to handle global shortcut:", error);
        return;
      }
    }
    setView("today");
    setTimeout(
      () => today.current?.enterJournalZenMode(),
      QUICK_ACCESS_ZEN_DELAY_MS,
    );
  }, []);
  const onQuickAccess = useCallback(
    () => void handleQuickAccess(),
    [handleQuickAccess],
  );
  useQuickAccessShortcut(
    settings.shortcuts.openAppAndFocusToday,
    onQuickAccess,
  );

  useBackendEvent<string>(
    "tavrin-file-opened",
    (path) => void importOpenedFile(path),
    "file-open",
  );

  const shortcut = settings.shortcuts.openAppAndFocusToday;
  useEffect(() => {
    if (shortcut.trim() === "") return;
    registerGlobalShortcut(shortcut).then(
      () => console.log(`Global shortcut registered: ${shortcut}`),
      (error: unknown) =>
        console.error(
          "Failed to register global shortcut:",
          error instanceof CommandError ? error.message : error,
        ),
    );
  }, [shortcut]);

  useEffect(
    () => watchPrimaryColor(settings.primaryColor),
    [settings.primaryColor],
  );

  // ---- Dialog answers ----------------------------------------------------
  const { focusWriter } = zen;
  const onTodoCreated = useCallback(() => {
    void loadSearchData();
    setTodoRefresh((n) => n + 1);
    // Over the zen writer, the writing goes on where it was.
    setTimeout(focusWriter, ZEN_REFOCUS_DELAY_MS);
  }, [loadSearchData, focusWriter]);

  const onOpenSearchFromExplore = useCallback(
    (query: string) => {
      openSearch(true);
      setTimeout(() => setSearchQuery(query), SEARCH_QUERY_DELAY_MS);
    },
    [openSearch],
  );

  const selection = useEntrySelection({
    view,
    setView,
    calendarNav,
  });

  const onSelectResult = useCallback(
    (result: SearchResult, query: string) => {
      void selection.showResult(result, query);
    },
    [selection],
  );

  const onEntryChange = useCallback(() => {
    if (viewRef.current === "calendar") void loadSearchData();
  }, [loadSearchData]);
  const onZenMountHandled = useCallback(() => setZenOnMount(false), []);

  // ---- Keyboard map ------------------------------------------------------
  // What is written here goes nowhere: no view opened the writer.
  const { open: openZen } = zen;
  const enterEmptyZen = useCallback(
    () => openZen({ text: "", setText: noop }),
    [openZen],
  );

  useKeyboardShortcuts({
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
    setShowSearchModal: openSearch,
    setShowHelpModal: setShowHelp,
    setShowSettingsModal: setShowSettings,
    setShowTodoModal: setShowTodo,
    setShowTodoListModal: setShowTodoList,
  });

  // ---- Screens -----------------------------------------------------------
  let screen: ReactNode;
  if (auth.isLoading) {
    screen = <AuthLoadingScreen />;
  } else if (auth.isAuthConfigured && !auth.isUnlocked) {
    screen = <LockScreen onUnlocked={auth.unlock} />;
  } else {
    const mono = settings.useMonochromeIcons;
    screen = (
      <div className="min-h-screen bg-background">
        {showOnboarding && (
          <OnboardingCarousel onComplete={completeOnboarding} />
        )}
        <ZenSessionWriter
          onShowTodoModal={() => setShowTodo(true)}
          todoRefreshTrigger={todoRefresh}
        />

        <header className="container mx-auto flex flex-wrap items-center justify-between gap-4 px-6 py-6">
          <div>
            <h1
              title="Navigate to Calendar view"
              onClick={() => setView("calendar")}
              className="cursor-pointer font-serif text-5xl font-bold text-primary"
            >
              Tavrin
            </h1>
            <p className="text-muted-foreground">
              Reflect, grow, and track your journey
            </p>
          </div>
          <nav className="flex items-center gap-2">
            {VIEWS.map(({ id, emoji, label, icon: Icon }) => (
              <Button
                key={id}
                variant={view === id ? "default" : "ghost"}
                aria-pressed={view === id}
                onClick={() => setView(id)}
              >
                {mono ? (
                  <>
                    <Icon size={16} /> {label}
                  </>
                ) : (
                  `${emoji} ${label}`
                )}
              </Button>
            ))}
            <ThemeToggle />
          </nav>
        </header>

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
            <ExploreView onOpenSearch={onOpenSearchFromExplore} />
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

        <KeyboardShortcutsDialog open={showHelp} onOpenChange={setShowHelp} />
        <SearchModal
          open={showSearch}
          onOpenChange={openSearch}
          monthEntries={monthEntries}
          goals={[]}
          initialQuery={searchQuery}
          onSelectResult={onSelectResult}
          onTodoCreated={onTodoCreated}
        />
        <QuickTodoDialog
          open={showTodo}
          onOpenChange={setShowTodo}
          onTodoCreated={onTodoCreated}
        />
        <UncompletedTodosDialog
          open={showTodoList}
          onOpenChange={setShowTodoList}
        />
        <SettingsDialog
          isOpen={showSettings}
          initialTab="general"
          onClose={() => setShowSettings(false)}
        />
        <EntryDetailDialog
          open={selection.detail !== null}
          onOpenChange={(open) => {
            if (!open) selection.closeDetail();
          }}
          entry={selection.detail?.entry ?? null}
          searchQuery={selection.detail?.query}
          matchedContent={selection.detail?.matched}
          onEditEntry={selection.editEntry}
        />
        <RatingPrompt
          open={rating.open}
          onOpenChange={rating.onOpenChange}
          onRate={rating.onRate}
          onRemindLater={rating.onRemindLater}
          onDismiss={rating.onDismiss}
        />
      </div>
    );
  }

  return (
    <>
      {screen}
      <Toaster />
    </>
  );
}
