import { CalendarIcon, DocumentIcon, SearchIcon } from "@/components/icons";
import { Button } from "@/components/ui/button";
import { ThemeToggle } from "@/shared/theme/ThemeToggle";
import type { ViewMode } from "./useKeyboardShortcuts";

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

/** The title, the buttons of the three views and the theme toggle. */
export function AppHeader({
  view,
  setView,
  useMonochromeIcons: mono,
}: {
  view: ViewMode;
  setView: (view: ViewMode) => void;
  useMonochromeIcons: boolean;
}) {
  return (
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
  );
}
