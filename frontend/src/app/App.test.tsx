import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { installJournalStore } from "@/test/journalStore";
import { SettingsProvider } from "@/features/settings/SettingsProvider";
import { ThemeProvider } from "@/features/theme/ThemeProvider";
import { formatLongDay, toDateKey } from "@/lib/dates";
import App from "./App";

describe("App", () => {
  it("applies the stored primary colour to the stored theme", async () => {
    localStorage.setItem("journaling-app-theme", "dark");
    localStorage.setItem(
      "journaling-app-settings",
      JSON.stringify({ primaryColor: "teal" }),
    );
    installJournalStore();
    render(
      <ThemeProvider defaultTheme="system">
        <SettingsProvider>
          <App />
        </SettingsProvider>
      </ThemeProvider>,
    );
    expect(screen.getByRole("heading", { name: "Tavrin" })).toBeVisible();
    await waitFor(() =>
      expect(document.documentElement.style.getPropertyValue("--primary")).toBe(
        "172 85% 60%",
      ),
    );
  });

  it("switches between the calendar and the Today view", async () => {
    installJournalStore();
    render(
      <SettingsProvider>
        <App />
      </SettingsProvider>,
    );
    const today = formatLongDay(toDateKey(new Date()));
    expect(
      await screen.findByText("Track your daily journaling progress"),
    ).toBeVisible();
    fireEvent.click(screen.getByRole("button", { name: "✨ Today" }));
    expect(screen.getByRole("heading", { name: today })).toBeVisible();
    expect(
      screen.queryByText("Track your daily journaling progress"),
    ).toBeNull();
  });
});
