export interface ColorPair {
  light: string;
  dark: string;
}

export const PRIMARY_COLOR_MAP: Record<string, ColorPair> = {
  blue: { light: "217 91% 60%", dark: "213 94% 68%" },
  purple: { light: "262 83% 58%", dark: "258 90% 66%" },
  green: { light: "142 76% 36%", dark: "142 69% 58%" },
  red: { light: "0 84% 60%", dark: "0 91% 71%" },
  orange: { light: "25 95% 53%", dark: "31 91% 60%" },
  yellow: { light: "48 96% 53%", dark: "54 91% 60%" },
  pink: { light: "330 81% 60%", dark: "333 71% 71%" },
  indigo: { light: "239 84% 67%", dark: "242 91% 69%" },
  teal: { light: "173 80% 40%", dark: "172 85% 60%" },
  cyan: { light: "189 94% 43%", dark: "187 85% 53%" },
  emerald: { light: "160 84% 39%", dark: "158 64% 52%" },
  rose: { light: "351 83% 61%", dark: "351 91% 71%" },
  gold: { light: "39 100% 41%", dark: "51 85% 53%" },
};

/** Sets the primary and focus-ring colours inline for the current appearance. */
export function applyPrimaryColor(name: string): void {
  const pair = Object.hasOwn(PRIMARY_COLOR_MAP, name)
    ? PRIMARY_COLOR_MAP[name]
    : undefined;
  if (!pair) {
    console.warn(`Color ${name} not found in color map`);
    return;
  }
  const root = document.documentElement;
  const value = root.classList.contains("dark") ? pair.dark : pair.light;
  root.style.setProperty("--primary", value);
  root.style.setProperty("--ring", value);
}

/** Applies the colour now and again whenever the page switches light/dark. */
export function watchPrimaryColor(name: string): () => void {
  applyPrimaryColor(name);
  const observer = new MutationObserver((mutations) => {
    for (const mutation of mutations) {
      if (
        mutation.type === "attributes" &&
        mutation.attributeName === "class"
      ) {
        applyPrimaryColor(name);
      }
    }
  });
  observer.observe(document.documentElement, {
    attributes: true,
    attributeFilter: ["class"],
  });
  return () => observer.disconnect();
}
