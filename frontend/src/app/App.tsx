import { useEffect, useState } from "react";
import { Settings } from "lucide-react";
import { Button } from "@/components/ui/button";
import { Toaster } from "@/components/ui/toaster";
import { CalendarView } from "@/features/calendar/CalendarView";
import { TodayView } from "@/features/today/TodayView";
import { useSettings } from "@/features/settings/SettingsProvider";
import { watchPrimaryColor } from "@/features/theme/primaryColor";
import { ThemeToggle } from "@/features/theme/ThemeToggle";
import { SettingsDialog } from "@/features/settings-dialog";

export default function App() {
  const { settings } = useSettings();
  const [view, setView] = useState<"calendar" | "today">("calendar");
  const [showSettings, setShowSettings] = useState(false);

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
          <ThemeToggle />
        </nav>
      </header>
      {view === "calendar" ? (
        <CalendarView settings={settings} />
      ) : (
        <TodayView settings={settings} />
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
      <Toaster />
    </div>
  );
}
