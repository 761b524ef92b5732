import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { readFileSync } from "node:fs";
import {
  PRIMARY_COLOR_MAP,
  applyPrimaryColor,
  watchPrimaryColor,
} from "./primaryColor";
import { ThemeProvider, useTheme } from "./ThemeProvider";
import { ThemeToggle } from "./ThemeToggle";

const root = document.documentElement;
const STORAGE_KEY = "journaling-app-theme";

function systemPrefersDark(dark: boolean) {
  const matchMedia = vi.fn((query: string) => ({
    matches: query === "(prefers-color-scheme: dark)" && dark,
    media: query,
  }));
  window.matchMedia = matchMedia as unknown as typeof window.matchMedia;
  return matchMedia;
}

function renderTheme(defaultTheme?: "light" | "dark" | "system") {
  return render(
    <ThemeProvider defaultTheme={defaultTheme} storageKey={STORAGE_KEY}>
      <ThemeToggle />
    </ThemeProvider>,
  );
}

describe("ThemeProvider", () => {
  it.each([
    [null, "system", true, "dark"],
    [null, "system", false, "light"],
    [null, undefined, false, "dark"],
    ["light", "system", true, "light"],
    ["dark", "system", false, "dark"],
    ["system", "dark", true, "dark"],
    ["", "system", false, "light"],
    ["sepia", "system", true, "dark"],
    ["dark light", "system", false, "light"],
  ])(
    "stored %j, default %j, system dark %s: root class %s",
    (stored, defaultTheme, dark, expected) => {
      if (stored !== null) localStorage.setItem(STORAGE_KEY, stored);
      systemPrefersDark(dark);
      renderTheme(defaultTheme as "system" | undefined);
      expect([...root.classList]).toEqual([expected]);
    },
  );

  it("reads the system appearance only when the theme is applied", () => {
    const matchMedia = systemPrefersDark(true);
    renderTheme("system");
    expect(root.classList.contains("dark")).toBe(true);
    systemPrefersDark(false);
    expect(matchMedia).toHaveBeenCalledTimes(1);
    expect(root.classList.contains("dark")).toBe(true);
  });

  it("stores a chosen theme before applying it", () => {
    let setTheme!: ReturnType<typeof useTheme>["setTheme"];
    function Probe() {
      setTheme = useTheme().setTheme;
      return null;
    }
    render(
      <ThemeProvider storageKey={STORAGE_KEY}>
        <Probe />
      </ThemeProvider>,
    );
    act(() => setTheme("light"));
    expect(localStorage.getItem(STORAGE_KEY)).toBe("light");
    expect([...root.classList]).toEqual(["light"]);
  });
});

describe("ThemeToggle", () => {
  it("cycles light, dark, system and names the next step", async () => {
    const user = userEvent.setup();
    localStorage.setItem(STORAGE_KEY, "light");
    systemPrefersDark(true);
    renderTheme("system");
    const button = () => screen.getByRole("button");

    const steps = [
      ["Switch to dark mode", "dark", "dark"],
      ["Switch to system theme", "system", "dark"],
      ["Switch to light mode", "light", "light"],
    ];
    for (const [label, next, rootClass] of steps) {
      expect(button()).toHaveAccessibleName(label);
      expect(button()).toHaveAttribute("title", label);
      await user.click(button());
      expect(localStorage.getItem(STORAGE_KEY)).toBe(next);
      expect([...root.classList]).toEqual([rootClass]);
    }
  });
});

describe("primary colour", () => {
  afterEach(() => {
    vi.restoreAllMocks();
  });

  const inline = () => [
    root.style.getPropertyValue("--primary"),
    root.style.getPropertyValue("--ring"),
  ];

  it("sets the primary and ring colours for the current appearance", () => {
    applyPrimaryColor("teal");
    expect(inline()).toEqual(["173 80% 40%", "173 80% 40%"]);
    root.classList.add("dark");
    applyPrimaryColor("teal");
    expect(inline()).toEqual(["172 85% 60%", "172 85% 60%"]);
  });

  it("follows every switch between light and dark until stopped", async () => {
    root.classList.add("light");
    const stop = watchPrimaryColor("teal");
    expect(inline()[0]).toBe("173 80% 40%");

    root.classList.replace("light", "dark");
    await Promise.resolve();
    expect(inline()).toEqual(["172 85% 60%", "172 85% 60%"]);

    stop();
    root.classList.replace("dark", "light");
    await Promise.resolve();
    expect(inline()[0]).toBe("172 85% 60%");
  });

  it("keeps the previous colour when a name is unknown", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    applyPrimaryColor("rose");
    applyPrimaryColor("chartreuse");
    applyPrimaryColor("constructor");
    expect(warn).toHaveBeenCalledWith(
      "Color chartreuse not found in color map",
    );
    expect(inline()).toEqual(["351 83% 61%", "351 83% 61%"]);
  });

  it("uses the style sheet's own values for gold", () => {
    const css = readFileSync("src/index.css", "utf8");
    const sheetValue = (selector: string, name: string) => {
      const block = css.slice(css.indexOf(`${selector} {`));
      return block.match(new RegExp(`${name}:\\s*([^;]+);`))![1];
    };
    for (const name of ["--primary", "--ring"]) {
      expect(sheetValue(":root", name)).toBe(PRIMARY_COLOR_MAP.gold.light);
      expect(sheetValue(".dark", name)).toBe(PRIMARY_COLOR_MAP.gold.dark);
    }
  });
});
