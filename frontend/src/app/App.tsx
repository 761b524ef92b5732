import { useEffect } from "react";
import { Toaster } from "@/components/ui/toaster";
import { useSettings } from "@/features/settings/SettingsProvider";
import { watchPrimaryColor } from "@/features/theme/primaryColor";
import { ThemeToggle } from "@/features/theme/ThemeToggle";

export default function App() {
  const { settings } = useSettings();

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
        <ThemeToggle />
      </header>
      <Toaster />
    </div>
  );
}
