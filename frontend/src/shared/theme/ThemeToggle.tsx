import { Moon, Sun } from "lucide-react";
import { Button } from "@/components/ui/button";
import { type Theme, useTheme } from "./ThemeProvider";

const NEXT: Record<Theme, Theme> = {
  light: "dark",
  dark: "system",
  system: "light",
};

const LABEL: Record<Theme, string> = {
  light: "Switch to dark mode",
  dark: "Switch to system theme",
  system: "Switch to light mode",
};

export function ThemeToggle() {
  const { theme, setTheme } = useTheme();
  const showMoon =
    theme === "dark" ||
    (theme !== "light" && document.documentElement.classList.contains("dark"));
  const Icon = showMoon ? Moon : Sun;
  return (
    <Button
      variant="outline"
      size="icon"
      title={LABEL[theme]}
      onClick={() => setTheme(NEXT[theme])}
      // Hovered, only the background and the size change: the outline
      // button's accent text would be white on the light theme's white card.
      className="rounded-xl border-border bg-card/90 shadow-sm backdrop-blur-sm duration-200 hover:scale-105 hover:bg-card hover:text-foreground"
    >
      <Icon size={16} />
      <span className="sr-only">{LABEL[theme]}</span>
    </Button>
  );
}
