import {
  type ReactNode,
  createContext,
  useContext,
  useLayoutEffect,
  useRef,
  useState,
} from "react";

export type Theme = "light" | "dark" | "system";

const THEMES: readonly string[] = ["light", "dark", "system"];

interface ThemeContextValue {
  theme: Theme;
  setTheme: (theme: Theme) => void;
}

const ThemeContext = createContext<ThemeContextValue>({
  theme: "system",
  setTheme: () => {},
});

function storedTheme(storageKey: string, defaultTheme: Theme): Theme {
  const stored = localStorage.getItem(storageKey);
  // A value this version does not know (or a hand-edited one) would end up as
  // a class name on the root element; start from the default instead.
  return stored && THEMES.includes(stored) ? (stored as Theme) : defaultTheme;
}

function applyTheme(theme: Theme) {
  const root = document.documentElement;
  root.classList.remove("light", "dark");
  if (theme === "system") {
    // Read once: a later change of the system appearance shows only after
    // the theme is set again or the page reloads.
    const dark = window.matchMedia("(prefers-color-scheme: dark)").matches;
    root.classList.add(dark ? "dark" : "light");
    return;
  }
  root.classList.add(theme);
}

function withoutTransitions(change: () => void) {
  const pause = document.createElement("style");
  pause.textContent = "*, *::before, *::after { transition: none !important; }";
  document.head.append(pause);
  change();
  // Reading a size computes the new styles while transitions are off.
  void document.body.offsetHeight;
  pause.remove();
}

export function ThemeProvider({
  children,
  defaultTheme = "dark",
  storageKey = "journaling-app-theme",
}: {
  children: ReactNode;
  defaultTheme?: Theme;
  storageKey?: string;
}) {
  const [theme, setThemeState] = useState<Theme>(() =>
    storedTheme(storageKey, defaultTheme),
  );

  // The first theme goes on before the page is drawn and without the colour
  // transitions: otherwise a dark theme fades in from the style sheet's light
  // colours, which WebKit took a second or two to do at start, leaving the
  // theme toggle's dark icon on its dark button meanwhile.
  const applied = useRef(false);
  useLayoutEffect(() => {
    const apply = () => applyTheme(theme);
    if (applied.current) apply();
    else withoutTransitions(apply);
    applied.current = true;
  }, [theme]);

  const setTheme = (value: Theme) => {
    localStorage.setItem(storageKey, value);
    setThemeState(value);
  };

  return (
    <ThemeContext.Provider value={{ theme, setTheme }}>
      {children}
    </ThemeContext.Provider>
  );
}

export function useTheme(): ThemeContextValue {
  return useContext(ThemeContext);
}
