import type { CloudKitTargetOptions } from "@/lib/records";
import { DEFAULT_PROMPT_PRESETS, type PromptPreset } from "./presets";

/**
 * The one target every sync call of the program uses; the settings' sync
 * section always names it.
 */
export const DEFAULT_SYNC_TARGET: {
  kind: string;
  identifier: string;
  options: CloudKitTargetOptions;
} = {
  kind: "cloudkit",
  identifier: "iCloud.com.tavrin.journal",
  options: {
    containerIdentifier: "iCloud.com.tavrin.journal",
    databaseScope: "private",
    zoneName: "PrivateJournalZone",
    subscriptionId: "tavrin.sync.subscription",
  },
};

export interface SyncSettings {
  enabled: boolean;
  transportKind: string;
  targetIdentifier: string;
  targetOptions: CloudKitTargetOptions;
  syncFolderPath?: string;
  lastSyncAt?: string;
  [key: string]: unknown;
}

export interface ShortcutSettings {
  openAppAndFocusToday: string;
  aiPromptOne: string;
  aiPromptTwo: string;
  aiPromptThree: string;
  [key: string]: unknown;
}

export interface AiSettings {
  enabled: boolean;
  provider: string;
  model: string;
  prompts: PromptPreset[];
  hasSavedKey: boolean;
  baseUrl?: string;
  [key: string]: unknown;
}

export interface UsageTracking {
  hasShownRatingPrompt: boolean;
  hasCompletedOnboarding: boolean;
  /** UTC calendar date "YYYY-MM-DD" on which the rating countdown started. */
  firstLaunchDate?: string;
  [key: string]: unknown;
}

export interface FieldVisibility {
  gratitude: boolean;
  memory: boolean;
  accomplishments: boolean;
  [key: string]: unknown;
}

export type FieldName = "gratitude" | "memory" | "accomplishments";

export interface AppSettings {
  weekStartsOnMonday: boolean;
  fieldVisibility: FieldVisibility;
  focusOnTodayAtStartup: boolean;
  useMonochromeIcons: boolean;
  primaryColor: string;
  sync: SyncSettings;
  shortcuts: ShortcutSettings;
  ai: AiSettings;
  usageTracking: UsageTracking;
  [key: string]: unknown;
}

export const DEFAULT_SETTINGS: AppSettings = {
  weekStartsOnMonday: false,
  fieldVisibility: { gratitude: true, memory: true, accomplishments: true },
  focusOnTodayAtStartup: false,
  useMonochromeIcons: false,
  primaryColor: "gold",
  sync: {
    enabled: false,
    transportKind: DEFAULT_SYNC_TARGET.kind,
    targetIdentifier: DEFAULT_SYNC_TARGET.identifier,
    targetOptions: DEFAULT_SYNC_TARGET.options,
  },
  shortcuts: {
    openAppAndFocusToday: "Super+Ctrl+Alt+T",
    aiPromptOne: "CmdOrCtrl+Shift+1",
    aiPromptTwo: "CmdOrCtrl+Shift+2",
    aiPromptThree: "CmdOrCtrl+Shift+3",
  },
  ai: {
    enabled: false,
    provider: "gemini",
    model: "gemini-2.5-flash",
    prompts: DEFAULT_PROMPT_PRESETS,
    hasSavedKey: false,
  },
  usageTracking: { hasShownRatingPrompt: false, hasCompletedOnboarding: false },
};

/** The sub-objects whose fields merge one level deep instead of being replaced. */
const SUB_OBJECTS = [
  "fieldVisibility",
  "sync",
  "shortcuts",
  "ai",
  "usageTracking",
] as const;

/**
 * The settings from their stored JSON text: every default overlaid by what was
 * stored, each sub-object merged field by field. The sync target is always the
 * built-in one. Throws when the text is not JSON.
 */
export function parseStoredSettings(text: string | null): AppSettings {
  if (!text) return DEFAULT_SETTINGS;
  const stored = JSON.parse(text) as Partial<AppSettings>;
  const settings: AppSettings = { ...DEFAULT_SETTINGS, ...stored };
  for (const key of SUB_OBJECTS) {
    settings[key] = { ...DEFAULT_SETTINGS[key], ...stored[key] } as never;
  }
  const sync = { ...settings.sync };
  delete sync.syncFolderPath;
  settings.sync = {
    ...sync,
    transportKind: DEFAULT_SYNC_TARGET.kind,
    targetIdentifier: DEFAULT_SYNC_TARGET.identifier,
    targetOptions: DEFAULT_SYNC_TARGET.options,
  };
  // A stored list replaces the defaults whole, whatever its length.
  const prompts = stored.ai?.prompts;
  settings.ai.prompts = Array.isArray(prompts)
    ? prompts
    : DEFAULT_PROMPT_PRESETS;
  return settings;
}

/** `settings` with `partial` merged in: sub-objects one level deep, the rest replaced. */
export function mergeSettings(
  settings: AppSettings,
  partial: Partial<AppSettings>,
): AppSettings {
  const next: AppSettings = { ...settings, ...partial };
  for (const key of SUB_OBJECTS) {
    next[key] = { ...settings[key], ...partial[key] } as never;
  }
  return next;
}
