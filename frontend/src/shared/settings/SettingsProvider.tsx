import {
  type ReactNode,
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useState,
} from "react";
import {
  type AiSettings,
  type AppSettings,
  DEFAULT_SETTINGS,
  type FieldName,
  type ShortcutSettings,
  type SyncSettings,
  mergeSettings,
  parseStoredSettings,
} from "./settings";

export const SETTINGS_STORAGE_KEY = "journaling-app-settings";

export interface SettingsContextValue {
  settings: AppSettings;
  updateSettings: (partial: Partial<AppSettings>) => void;
  updateFieldVisibility: (field: FieldName, visible: boolean) => void;
  updateSyncSettings: (partial: Partial<SyncSettings>) => void;
  updateShortcutSettings: (partial: Partial<ShortcutSettings>) => void;
  updateAiSettings: (partial: Partial<AiSettings>) => void;
}

const SettingsContext = createContext<SettingsContextValue>({
  settings: DEFAULT_SETTINGS,
  updateSettings: () => {},
  updateFieldVisibility: () => {},
  updateSyncSettings: () => {},
  updateShortcutSettings: () => {},
  updateAiSettings: () => {},
});

function loadSettings(storageKey: string): AppSettings {
  try {
    return parseStoredSettings(localStorage.getItem(storageKey));
  } catch (error) {
    console.warn("Failed to load settings from localStorage:", error);
    return DEFAULT_SETTINGS;
  }
}

export function SettingsProvider({
  children,
  storageKey = SETTINGS_STORAGE_KEY,
}: {
  children: ReactNode;
  storageKey?: string;
}) {
  const [settings, setSettings] = useState(() => loadSettings(storageKey));

  useEffect(() => {
    try {
      localStorage.setItem(storageKey, JSON.stringify(settings));
    } catch (error) {
      console.warn("Failed to save settings to localStorage:", error);
    }
  }, [settings, storageKey]);

  // Each update works on the latest settings, so several in one turn all apply.
  const updateSettings = useCallback((partial: Partial<AppSettings>) => {
    setSettings((current) => mergeSettings(current, partial));
  }, []);

  // Stable, so that a long-lived listener (automatic sync's) may keep it.
  const updateSyncSettings = useCallback(
    (partial: Partial<SyncSettings>) =>
      updateSettings({ sync: partial as SyncSettings }),
    [updateSettings],
  );

  const updateAiSettings = useCallback((partial: Partial<AiSettings>) => {
    setSettings((current) => ({
      ...current,
      ai: {
        ...current.ai,
        ...partial,
        prompts: partial.prompts ?? current.ai.prompts,
      },
    }));
  }, []);

  const value = useMemo<SettingsContextValue>(
    () => ({
      settings,
      updateSettings,
      updateFieldVisibility: (field, visible) =>
        updateSettings({
          fieldVisibility: {
            [field]: visible,
          } as AppSettings["fieldVisibility"],
        }),
      updateSyncSettings,
      updateShortcutSettings: (partial) =>
        updateSettings({ shortcuts: partial as ShortcutSettings }),
      updateAiSettings,
    }),
    [settings, updateSettings, updateSyncSettings, updateAiSettings],
  );

  return (
    <SettingsContext.Provider value={value}>
      {children}
    </SettingsContext.Provider>
  );
}

export function useSettings(): SettingsContextValue {
  return useContext(SettingsContext);
}
