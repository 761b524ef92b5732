import { useEffect, useState } from "react";
import { Button } from "@/components/ui/button";
import { Toaster } from "@/components/ui/toaster";
import { CalendarView } from "@/features/calendar/CalendarView";
import { TodayView } from "@/features/today/TodayView";
import { useSettings } from "@/features/settings/SettingsProvider";
import { watchPrimaryColor } from "@/features/theme/primaryColor";
import { ThemeToggle } from "@/features/theme/ThemeToggle";

export default function App() {
  const { settings } = useSettings();
  const [view, setView] = useState<"calendar" | "today">("calendar");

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
      <Toaster />
    </div>
  );
}
