import {
  type ReactNode,
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
} from "react";
import { useBackendEvent } from "@/lib/events";
import { useSettings } from "@/shared/settings/SettingsProvider";
import { DEFAULT_SYNC_TARGET } from "@/shared/settings/settings";
import { currentTimestamp } from "./artifacts";
import {
  AutoSync,
  type AutoSyncConfig,
  type AutoSyncStatus,
  DEFAULT_AUTO_SYNC_CONFIG,
} from "./autoSync";
import { IpcSyncService } from "./syncService";
import type { SyncTargetInput } from "./target";
import { CloudKitTransport } from "./transports";

/** The shell's event for each time the main window gains the focus. */
export const WINDOW_FOCUSED_EVENT = "window-focused";

declare global {
  interface Window {
    /** Shorter timings, set only by end-to-end test builds of the shell. */
    __tavrinAutoSyncConfig?: Partial<AutoSyncConfig>;
  }
}

export interface SyncContextValue {
  autoSyncService: AutoSync;
  status: AutoSyncStatus;
  startAutoSync: (
    passphrase: string,
    target?: SyncTargetInput,
  ) => Promise<void>;
  stopAutoSync: () => void;
  pauseAutoSync: () => void;
  resumeAutoSync: () => void;
  triggerManualSync: () => void;
  updateConfig: (values: Partial<AutoSyncConfig>) => void;
}

const SyncContext = createContext<SyncContextValue | null>(null);

function testBuildTimings(): Partial<AutoSyncConfig> {
  const given = window.__tavrinAutoSyncConfig;
  if (!given || typeof given !== "object") return {};
  const timings: Partial<AutoSyncConfig> = {};
  for (const key of ["syncInterval", "debounceDelay", "retryDelay"] as const) {
    const value = given[key];
    if (typeof value === "number" && value >= 0) timings[key] = value;
  }
  return timings;
}

/**
 * Owns the program's one automatic sync. Nothing starts it here: the
 * passphrase is only in memory, so after a restart sync runs when the user
 * asks for it in the Sync tab.
 */
export function SyncProvider({ children }: { children: ReactNode }) {
  const { settings, updateSyncSettings } = useSettings();
  const [autoSync] = useState(
    () =>
      new AutoSync(new IpcSyncService(new CloudKitTransport()), {
        ...DEFAULT_AUTO_SYNC_CONFIG,
        ...testBuildTimings(),
      }),
  );
  const [status, setStatus] = useState(() => autoSync.getStatus());

  // The listener compares with what the settings hold at that moment.
  const storedLastSyncAt = useRef(settings.sync.lastSyncAt);
  useEffect(() => {
    storedLastSyncAt.current = settings.sync.lastSyncAt;
  }, [settings.sync.lastSyncAt]);

  useEffect(
    () =>
      autoSync.onStatusChange((next) => {
        setStatus(next);
        if (next.lastSyncAt && next.lastSyncAt !== storedLastSyncAt.current) {
          storedLastSyncAt.current = next.lastSyncAt;
          updateSyncSettings({ lastSyncAt: next.lastSyncAt });
        }
      }),
    [autoSync, updateSyncSettings],
  );

  // Its timers must not outlive the page's tree.
  useEffect(() => () => autoSync.stop(), [autoSync]);

  const onFocus = useCallback(() => {
    autoSync.triggerSync({ type: "app_focus", timestamp: currentTimestamp() });
  }, [autoSync]);
  useBackendEvent(WINDOW_FOCUSED_EVENT, onFocus, "SyncProvider");

  const value = useMemo<SyncContextValue>(
    () => ({
      autoSyncService: autoSync,
      status,
      startAutoSync: (passphrase, target = DEFAULT_SYNC_TARGET) =>
        autoSync.start(passphrase, target),
      stopAutoSync: () => autoSync.stop(),
      pauseAutoSync: () => autoSync.pause(),
      resumeAutoSync: () => autoSync.resume(),
      triggerManualSync: () =>
        autoSync.triggerSync({
          type: "data_change",
          timestamp: currentTimestamp(),
        }),
      updateConfig: (values) => autoSync.updateConfig(values),
    }),
    [autoSync, status],
  );

  return <SyncContext.Provider value={value}>{children}</SyncContext.Provider>;
}

export function useSync(): SyncContextValue {
  const value = useContext(SyncContext);
  if (!value) throw new Error("useSync must be used within a SyncProvider");
  return value;
}
