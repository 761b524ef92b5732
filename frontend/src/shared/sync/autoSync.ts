// Sync passes run by themselves while the program runs: a pass begins
// `debounceDelay` after the latest trigger (the start, each focus of the
// window, a timer `syncInterval` after the latest pass); a failed pass is
// tried again up to `maxRetries` times. The passphrase lives only here, in
// memory, from `start` to `stop`.

import { errorMessage } from "@/lib/errors";
import type { BaseSyncService, SyncResult } from "./syncService";
import { type SyncTargetInput, describeTarget } from "./target";
import { currentTimestamp } from "./artifacts";

export interface AutoSyncConfig {
  enabled: boolean;
  syncInterval: number;
  debounceDelay: number;
  maxRetries: number;
  retryDelay: number;
}

export const DEFAULT_AUTO_SYNC_CONFIG: AutoSyncConfig = {
  enabled: true,
  syncInterval: 300_000,
  debounceDelay: 10_000,
  maxRetries: 3,
  retryDelay: 30_000,
};

export interface AutoSyncStatus {
  isRunning: boolean;
  isPaused: boolean;
  lastSyncAt?: string;
  nextSyncAt?: string;
  lastError?: string;
}

export type SyncTriggerType = "app_focus" | "interval" | "data_change";

export interface SyncTrigger {
  type: SyncTriggerType;
  timestamp: string;
}

export type StatusListener = (status: AutoSyncStatus) => void;

type Timer = ReturnType<typeof setTimeout>;

export class AutoSync {
  private readonly service: BaseSyncService;
  private config: AutoSyncConfig;
  // Changed in place; listeners and callers only ever get copies.
  private readonly status: AutoSyncStatus = {
    isRunning: false,
    isPaused: false,
  };
  private intervalTimer: Timer | undefined;
  private debounceTimer: Timer | undefined;
  private syncPassphrase: string | undefined;
  private syncTargetInput: SyncTargetInput | undefined;
  private listeners: StatusListener[] = [];
  private pendingSyncTriggers: SyncTrigger[] = [];

  constructor(service: BaseSyncService, config: Partial<AutoSyncConfig> = {}) {
    this.service = service;
    this.config = { ...DEFAULT_AUTO_SYNC_CONFIG, ...config };
  }

  async start(passphrase: string, target: SyncTargetInput): Promise<void> {
    console.log(
      "[AutoSync] start() called with target:",
      describeTarget(target),
    );
    if (!this.config.enabled) {
      console.log("[AutoSync] Config not enabled, aborting");
      return;
    }
    if (this.status.isRunning) {
      console.log("[AutoSync] Already running, aborting");
      return;
    }
    this.syncPassphrase = passphrase;
    this.syncTargetInput = target;

    console.log("[AutoSync] Checking if sync is configured...");
    const configured = await this.service.isConfigured();
    console.log("[AutoSync] isConfigured:", configured);
    if (!configured) {
      throw new Error("Sync not configured. Please set up sync first.");
    }

    this.status.isRunning = true;
    this.status.isPaused = false;
    delete this.status.lastError;
    this.notify();

    console.log(
      "[AutoSync] Starting periodic sync and triggering initial sync",
    );
    this.scheduleNextSync();
    this.triggerSync({ type: "app_focus", timestamp: currentTimestamp() });
  }

  /** Stops and forgets the passphrase; a retry already set finds nothing to do. */
  stop(): void {
    this.status.isRunning = false;
    this.status.isPaused = false;
    this.clearTimers();
    this.syncTargetInput = undefined;
    this.syncPassphrase = undefined;
    this.notify();
  }

  pause(): void {
    this.status.isPaused = true;
    this.clearTimers();
    this.notify();
  }

  resume(): void {
    if (!this.status.isRunning) return;
    this.status.isPaused = false;
    this.scheduleNextSync();
    this.notify();
  }

  triggerSync(trigger: SyncTrigger): void {
    console.log("[AutoSync] triggerSync called:", trigger.type);
    const { isRunning, isPaused } = this.status;
    if (!isRunning || isPaused) {
      console.log(
        "[AutoSync] Not running or paused, ignoring trigger. isRunning:",
        isRunning,
        "isPaused:",
        isPaused,
      );
      return;
    }
    this.pendingSyncTriggers.push(trigger);
    if (this.debounceTimer !== undefined) clearTimeout(this.debounceTimer);
    console.log(
      "[AutoSync] Setting debounce timer for",
      this.config.debounceDelay,
      "ms",
    );
    this.debounceTimer = setTimeout(() => {
      this.debounceTimer = undefined;
      console.log("[AutoSync] Debounce timer fired, calling performSync()");
      void this.performSync(0);
    }, this.config.debounceDelay);
  }

  getStatus(): AutoSyncStatus {
    return { ...this.status };
  }

  updateConfig(values: Partial<AutoSyncConfig>): void {
    const wasRunning = this.status.isRunning;
    const passphrase = this.syncPassphrase;
    const target = this.syncTargetInput;
    if (wasRunning) this.stop();
    this.config = { ...this.config, ...values };
    if (wasRunning && passphrase !== undefined && target !== undefined) {
      this.start(passphrase, target).catch((error: unknown) => {
        console.error(
          "[AutoSync] Restart after a configuration change failed:",
          error,
        );
      });
    }
  }

  onStatusChange(listener: StatusListener): () => void {
    this.listeners.push(listener);
    return () => {
      this.listeners = this.listeners.filter((l) => l !== listener);
    };
  }

  private async performSync(attempt: number): Promise<void> {
    if (!this.syncPassphrase || !this.syncTargetInput) {
      console.log("[AutoSync] performSync called but missing credentials:", {
        hasPassphrase: Boolean(this.syncPassphrase),
        hasTarget: Boolean(this.syncTargetInput),
      });
      return;
    }
    if (this.status.isPaused) {
      console.log("[AutoSync] performSync called but sync is paused");
      return;
    }
    console.log("[AutoSync] Starting sync operation, retry:", attempt);
    this.pendingSyncTriggers = [];

    try {
      await this.runPass();
    } catch (error) {
      if (attempt < this.config.maxRetries) {
        setTimeout(
          () => void this.performSync(attempt + 1),
          this.config.retryDelay * (attempt + 1),
        );
        return;
      }
      this.status.lastError = errorMessage(error, "Unknown sync error");
      this.scheduleNextSync();
      this.notify();
      return;
    }
    this.status.lastSyncAt = currentTimestamp();
    delete this.status.lastError;
    this.scheduleNextSync();
    this.notify();
  }

  /**
   * One export and one import on one passphrase check. A failed export does
   * not keep the import from running; the attempt then fails with the
   * export's error.
   */
  private async runPass(): Promise<void> {
    console.log("[AutoSync] Calling exportChanges with target");
    const { exported, imported } = await this.service.syncPass(
      this.credential("passphrase"),
      this.credential("target"),
    );
    console.log("[AutoSync] Export result:", exported);
    if (!exported.success) throw new Error(errorOf(exported, "Export failed"));
    if (!imported?.success) {
      throw new Error(
        imported ? errorOf(imported, "Import failed") : "Import failed",
      );
    }
  }

  // A stop during a pass leaves its next step without credentials.
  private credential(which: "passphrase"): string;
  private credential(which: "target"): SyncTargetInput;
  private credential(which: "passphrase" | "target"): string | SyncTargetInput {
    const value =
      which === "passphrase" ? this.syncPassphrase : this.syncTargetInput;
    if (value === undefined) throw new Error("Sync was stopped");
    return value;
  }

  private scheduleNextSync(): void {
    if (!this.status.isRunning || this.status.isPaused) return;
    this.clearTimers();
    const next = new Date(Date.now() + this.config.syncInterval);
    this.status.nextSyncAt = next.toISOString();
    this.intervalTimer = setTimeout(() => {
      this.intervalTimer = undefined;
      this.triggerSync({ type: "interval", timestamp: currentTimestamp() });
    }, this.config.syncInterval);
  }

  private clearTimers(): void {
    if (this.intervalTimer !== undefined) clearTimeout(this.intervalTimer);
    if (this.debounceTimer !== undefined) clearTimeout(this.debounceTimer);
    this.intervalTimer = undefined;
    this.debounceTimer = undefined;
    delete this.status.nextSyncAt;
  }

  private notify(): void {
    for (const listener of [...this.listeners]) {
      try {
        listener(this.getStatus());
      } catch (error) {
        console.error("Error in sync status listener:", error);
      }
    }
  }
}

function errorOf(result: SyncResult<unknown>, fallback: string): string {
  return (!result.success && result.error) || fallback;
}
