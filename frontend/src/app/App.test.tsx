import { render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { installFakeBridge, ok } from "@/test/fakeBridge";
import { SettingsProvider } from "@/features/settings/SettingsProvider";
import { ThemeProvider } from "@/features/theme/ThemeProvider";
import App from "./App";

describe("App", () => {
  it("applies the stored primary colour to the stored theme", async () => {
    localStorage.setItem("journaling-app-theme", "dark");
    localStorage.setItem(
      "journaling-app-settings",
      JSON.stringify({ primaryColor: "teal" }),
    );
    installFakeBridge({ ai_key_status: ok({ hasKey: false }) });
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
});
