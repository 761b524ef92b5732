import { render } from "@testing-library/react";
import type { ReactElement } from "react";
import { Toaster } from "@/components/ui/toaster";
import {
  SETTINGS_STORAGE_KEY,
  SettingsProvider,
} from "@/shared/settings/SettingsProvider";
import type { AppSettings } from "@/shared/settings/settings";

/** The settings as last saved to local storage. */
export function storedSettings(): AppSettings {
  return JSON.parse(localStorage.getItem(SETTINGS_STORAGE_KEY)!);
}

/** Stores a settings object as an earlier run of the page would have. */
export function storeSettings(settings: Record<string, unknown>): void {
  localStorage.setItem(SETTINGS_STORAGE_KEY, JSON.stringify(settings));
}

/** Renders `ui` inside a settings provider, with the toaster beside it. */
export function renderWithSettings(ui: ReactElement) {
  return render(
    <SettingsProvider>
      {ui}
      <Toaster />
    </SettingsProvider>,
  );
}
