import { useCallback, useEffect, useMemo, useState } from "react";
import { Settings } from "lucide-react";
import { Button } from "@/components/ui/button";
import { Toaster } from "@/components/ui/toaster";
import { CalendarView } from "@/features/calendar/CalendarView";
import { ExploreView } from "@/features/explore/ExploreView";
import { EntryDetailDialog } from "@/features/search/EntryDetailDialog";
import { SearchModal } from "@/features/search/SearchModal";
import { toMonthEntries } from "@/features/search/searchLogic";
import type { MatchedContent } from "@/features/search/searchResult";
import { TodayView } from "@/features/today/TodayView";
import { useSettings } from "@/features/settings/SettingsProvider";
import { watchPrimaryColor } from "@/features/theme/primaryColor";
import { ThemeToggle } from "@/features/theme/ThemeToggle";
import { SettingsDialog } from "@/features/settings-dialog";
import { getAllEntriesForSearch, getEntryByDate } from "@/lib/commands";
import type { DayData, JournalEntry } from "@/lib/records";
import { toast } from "@/lib/toast";

export default function App() {
  const { settings } = useSettings();
  const [view, setView] = useState<"calendar" | "today" | "explore">(
    "calendar",
  );
  const [showSettings, setShowSettings] = useState(false);

  // A stand-in for the root screen's search wiring until the shell lands.
  const [searchDays, setSearchDays] = useState<Record<string, DayData>>({});
  const [searchOpen, setSearchOpen] = useState(false);
  const [initialQuery, setInitialQuery] = useState("");
  const [detail, setDetail] = useState<{
    entry: JournalEntry;
    query: string;
    matched: MatchedContent;
  } | null>(null);
  const reloadSearch = useCallback(() => {
    getAllEntriesForSearch()
      .then((days) =>
        setSearchDays(
          Object.fromEntries(
            days.flatMap((d) => (d.entry ? [[d.entry.date, d]] : [])),
          ),
        ),
      )
      .catch((error) =>
        console.error("Failed to load all entries for search:", error),
      );
  }, []);
  const openSearch = useCallback(() => setSearchOpen(true), []);
  useEffect(() => {
    reloadSearch();
    const onKeyDown = (event: KeyboardEvent) => {
      if ((event.metaKey || event.ctrlKey) && event.key.toLowerCase() === "k") {
        event.preventDefault();
        openSearch();
      }
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [reloadSearch, openSearch]);
  const monthEntries = useMemo(() => toMonthEntries(searchDays), [searchDays]);

  useEffect(
    () => watchPrimaryColor(settings.primaryColor),
    [settings.primaryColor],
  );

  return (
    <div className="min-h-screen bg-background">
      <header className="container flex items-center justify-between py-6">
        <div>
          <h1 className="text-4xl text-primary">Tavrin</h1>
          <p className="text-muted-foreground">
            Reflect, grow, and track your journey
          </p>
        </div>
        <nav className="flex items-center gap-2">
          <Button
            variant={view === "calendar" ? "default" : "ghost"}
            onClick={() => setView("calendar")}
          >
            📅 Calendar
          </Button>
          <Button
            variant={view === "today" ? "default" : "ghost"}
            onClick={() => setView("today")}
          >
            ✨ Today
          </Button>
          <Button
            variant={view === "explore" ? "default" : "ghost"}
            onClick={() => setView("explore")}
          >
            🔍 Explore
          </Button>
          <ThemeToggle />
        </nav>
      </header>
      {view === "calendar" ? (
        <CalendarView settings={settings} />
      ) : view === "today" ? (
        <TodayView settings={settings} onEntryChange={reloadSearch} />
      ) : (
        <ExploreView
          onOpenSearch={(word) => {
            openSearch();
            setTimeout(() => setInitialQuery(word), 100);
          }}
        />
      )}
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
      <SettingsDialog
        isOpen={showSettings}
        onClose={() => setShowSettings(false)}
        initialTab="general"
      />
      <SearchModal
        open={searchOpen}
        onOpenChange={(open) => {
          setSearchOpen(open);
          if (!open) setInitialQuery("");
        }}
        monthEntries={monthEntries}
        goals={[]}
        initialQuery={initialQuery}
        onTodoCreated={reloadSearch}
        onSelectResult={(result, query) => {
          getEntryByDate(result.date)
            .then(({ entry }) => {
              if (entry) {
                setDetail({
                  entry,
                  query,
                  matched: { type: result.type, text: result.content },
                });
              } else {
                toast({
                  title: "Entry not found",
                  description: "Could not load the entry for this date",
                  variant: "destructive",
                });
              }
            })
            .catch((error) => {
              console.error("Failed to load entry:", error);
              toast({
                title: "Error",
                description: "Failed to load the entry",
                variant: "destructive",
              });
            });
        }}
      />
      <EntryDetailDialog
        open={detail !== null}
        onOpenChange={(open) => !open && setDetail(null)}
        entry={detail?.entry ?? null}
        searchQuery={detail?.query}
        matchedContent={detail?.matched}
        onEditEntry={() => setView("calendar")}
      />
      <Toaster />
    </div>
  );
}
