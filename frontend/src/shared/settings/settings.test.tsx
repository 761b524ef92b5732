import { act, render, renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_PROMPT_PRESETS } from "./presets";
import { DEFAULT_SETTINGS, DEFAULT_SYNC_TARGET } from "./settings";
import {
  SETTINGS_STORAGE_KEY,
  SettingsProvider,
  useSettings,
} from "./SettingsProvider";

const stored = () => JSON.parse(localStorage.getItem(SETTINGS_STORAGE_KEY)!);

const wrapper = ({ children }: { children: ReactNode }) => (
  <SettingsProvider>{children}</SettingsProvider>
);

/** Renders the provider over `storedText`. */
function renderSettings(storedText?: string) {
  if (storedText !== undefined) {
    localStorage.setItem(SETTINGS_STORAGE_KEY, storedText);
  }
  return renderHook(() => useSettings(), { wrapper });
}

describe("loading settings", () => {
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it("starts from the defaults and stores them when nothing is stored", () => {
    const { result } = renderSettings();
    expect(result.current.settings).toEqual(DEFAULT_SETTINGS);
    expect(stored()).toEqual(DEFAULT_SETTINGS);
    expect(stored().ai.prompts[2].template).toBe(
      'Identify the most important words or short phrases in the text and surround them with "::" on both sides.',
    );
  });

  it.each(["{not json", "null"])(
    "warns, uses the defaults and overwrites unreadable text %j",
    (text) => {
      const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
      const { result } = renderSettings(text);
      expect(warn).toHaveBeenCalledWith(
        "Failed to load settings from localStorage:",
        expect.anything(),
      );
      expect(result.current.settings).toEqual(DEFAULT_SETTINGS);
      expect(stored()).toEqual(DEFAULT_SETTINGS);
    },
  );

  it("overlays a partial object on the defaults, one level deep per sub-object", () => {
    const { result } = renderSettings(
      JSON.stringify({
        weekStartsOnMonday: true,
        primaryColor: "teal",
        fieldVisibility: { memory: false },
        shortcuts: { aiPromptTwo: "Alt+2" },
        usageTracking: { firstLaunchDate: "2026-01-05" },
        ai: { enabled: true, model: "gpt-4o" },
        futureFlag: { kept: 1 },
      }),
    );
    const s = result.current.settings;
    expect(s.weekStartsOnMonday).toBe(true);
    expect(s.focusOnTodayAtStartup).toBe(false);
    expect(s.primaryColor).toBe("teal");
    expect(s.fieldVisibility).toEqual({
      gratitude: true,
      memory: false,
      accomplishments: true,
    });
    expect(s.shortcuts).toEqual({
      ...DEFAULT_SETTINGS.shortcuts,
      aiPromptTwo: "Alt+2",
    });
    expect(s.usageTracking).toEqual({
      hasShownRatingPrompt: false,
      hasCompletedOnboarding: false,
      firstLaunchDate: "2026-01-05",
    });
    expect(s.ai).toEqual({
      ...DEFAULT_SETTINGS.ai,
      enabled: true,
      model: "gpt-4o",
    });
    expect(stored().futureFlag).toEqual({ kept: 1 });
  });

  it("always uses the built-in sync target and drops a stored folder", () => {
    const { result } = renderSettings(
      JSON.stringify({
        sync: {
          enabled: true,
          lastSyncAt: "2026-02-01T10:00:00.000Z",
          transportKind: "filesystem",
          targetIdentifier: "elsewhere",
          targetOptions: { zoneName: "Other" },
          syncFolderPath: "~/Sync",
        },
      }),
    );
    expect(result.current.settings.sync).toEqual({
      enabled: true,
      lastSyncAt: "2026-02-01T10:00:00.000Z",
      transportKind: DEFAULT_SYNC_TARGET.kind,
      targetIdentifier: DEFAULT_SYNC_TARGET.identifier,
      targetOptions: DEFAULT_SYNC_TARGET.options,
    });
    expect(stored().sync).not.toHaveProperty("syncFolderPath");
  });

  const preset = (id: string) => ({ id, label: id, template: "t" });
  const four = ["a", "b", "c", "d"].map(preset);
  it.each([
    ["absent", { model: "m" }, DEFAULT_PROMPT_PRESETS],
    ["null", { prompts: null }, DEFAULT_PROMPT_PRESETS],
    ["not a list", { prompts: "improve" }, DEFAULT_PROMPT_PRESETS],
    ["an empty list", { prompts: [] }, []],
    ["a shorter list", { prompts: [preset("x")] }, [preset("x")]],
    ["a longer list", { prompts: four }, four],
  ])("takes stored prompts that are %s", (_case, ai, prompts) => {
    const { result } = renderSettings(JSON.stringify({ ai }));
    expect(result.current.settings.ai.prompts).toEqual(prompts);
  });
});

describe("updating settings", () => {
  it("merges sub-objects and replaces other fields, saving every change", () => {
    const { result } = renderSettings(
      JSON.stringify({
        usageTracking: { hasCompletedOnboarding: true },
        sync: { enabled: true, lastSyncAt: "2026-02-01T10:00:00.000Z" },
      }),
    );
    act(() =>
      result.current.updateSettings({
        usageTracking: { firstLaunchDate: "2026-02-03" },
        weekStartsOnMonday: true,
      } as never),
    );
    expect(stored().usageTracking).toEqual({
      hasShownRatingPrompt: false,
      hasCompletedOnboarding: true,
      firstLaunchDate: "2026-02-03",
    });
    expect(stored().weekStartsOnMonday).toBe(true);

    act(() => result.current.updateSyncSettings({ lastSyncAt: undefined }));
    expect(stored().sync).toEqual({
      enabled: true,
      transportKind: "cloudkit",
      targetIdentifier: DEFAULT_SYNC_TARGET.identifier,
      targetOptions: DEFAULT_SYNC_TARGET.options,
    });

    act(() => result.current.updateFieldVisibility("accomplishments", false));
    act(() => result.current.updateShortcutSettings({ aiPromptOne: "Alt+1" }));
    expect(stored().fieldVisibility).toEqual({
      gratitude: true,
      memory: true,
      accomplishments: false,
    });
    expect(stored().shortcuts.aiPromptOne).toBe("Alt+1");
    expect(stored().shortcuts.openAppAndFocusToday).toBe("Super+Ctrl+Alt+T");
  });

  it("keeps the prompt list unless an update gives one", () => {
    const { result } = renderSettings();
    act(() => result.current.updateAiSettings({ model: "gemini-2.5-pro" }));
    expect(result.current.settings.ai).toEqual({
      ...DEFAULT_SETTINGS.ai,
      model: "gemini-2.5-pro",
    });
    act(() => result.current.updateAiSettings({ prompts: [] }));
    expect(result.current.settings.ai.prompts).toEqual([]);
    expect(stored().ai.prompts).toEqual([]);
  });

  it("applies several updates made in one turn, in order", () => {
    const { result } = renderSettings();
    act(() => {
      result.current.updateAiSettings({ enabled: true });
      result.current.updateAiSettings({ provider: "openai" });
      result.current.updateFieldVisibility("memory", false);
      result.current.updateFieldVisibility("gratitude", false);
      result.current.updateSettings({ primaryColor: "rose" });
      result.current.updateSettings({ primaryColor: "blue" });
    });
    expect(stored()).toMatchObject({
      primaryColor: "blue",
      ai: { enabled: true, provider: "openai" },
      fieldVisibility: {
        gratitude: false,
        memory: false,
        accomplishments: true,
      },
    });
  });

  it("keeps the change in memory when storage refuses it", () => {
    const { result } = renderSettings();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const setItem = vi
      .spyOn(Storage.prototype, "setItem")
      .mockImplementation(() => {
        throw new DOMException("full", "QuotaExceededError");
      });
    act(() => result.current.updateSettings({ useMonochromeIcons: true }));
    expect(result.current.settings.useMonochromeIcons).toBe(true);
    expect(warn).toHaveBeenCalledWith(
      "Failed to save settings to localStorage:",
      expect.any(DOMException),
    );
    setItem.mockRestore();
    warn.mockRestore();
  });

  it("offers the defaults and inert operations outside a provider", () => {
    const { result } = renderHook(() => useSettings());
    act(() => result.current.updateSettings({ weekStartsOnMonday: true }));
    expect(result.current.settings).toEqual(DEFAULT_SETTINGS);
    expect(localStorage.getItem(SETTINGS_STORAGE_KEY)).toBeNull();
  });
});

describe("SettingsProvider", () => {
  it("re-renders its consumers on every change", () => {
    let update!: ReturnType<typeof useSettings>["updateSettings"];
    function Probe() {
      const { settings, updateSettings } = useSettings();
      update = updateSettings;
      return <span>{settings.primaryColor}</span>;
    }
    const { container } = render(
      <SettingsProvider storageKey="other-key">
        <Probe />
      </SettingsProvider>,
    );
    expect(container.textContent).toBe("gold");
    act(() => update({ primaryColor: "cyan" }));
    expect(container.textContent).toBe("cyan");
    expect(JSON.parse(localStorage.getItem("other-key")!).primaryColor).toBe(
      "cyan",
    );
  });
});
