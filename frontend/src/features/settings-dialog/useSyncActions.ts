import { useState } from "react";
import { errorMessage } from "@/lib/errors";
import { toast } from "@/lib/toast";
import { useSettings } from "@/shared/settings/SettingsProvider";
import { DEFAULT_SYNC_TARGET } from "@/shared/settings/settings";
import { currentTimestamp } from "@/shared/sync/artifacts";
import { useSync } from "@/shared/sync/SyncProvider";
import { IpcSyncService } from "@/shared/sync/syncService";
import { CloudKitTransport } from "@/shared/sync/transports";

const TARGET_SETTINGS = {
  transportKind: DEFAULT_SYNC_TARGET.kind,
  targetIdentifier: DEFAULT_SYNC_TARGET.identifier,
  targetOptions: DEFAULT_SYNC_TARGET.options,
  syncFolderPath: undefined,
};

function importedLine(count: number | undefined): string {
  if (!count) return "Cloud syncing is active across your devices.";
  return `Cloud syncing is active. Imported ${count} ${count === 1 ? "entry" : "entries"}.`;
}

const failed = (title: string, description: string) =>
  toast({ title, description, variant: "destructive" });

/**
 * The Sync tab's passphrase, as typed, and what it does with it: enable sync,
 * sync by hand, disable sync. One action runs at a time, in the busy state.
 */
export function useSyncActions() {
  const { settings, updateSyncSettings } = useSettings();
  const { startAutoSync, stopAutoSync, status } = useSync();
  const [service] = useState(() => new IpcSyncService(new CloudKitTransport()));
  const [passphrase, setPassphrase] = useState("");
  const [busy, setBusy] = useState(false);
  const blank = passphrase.trim() === "";

  /**
   * Runs one of the tab's actions in the busy state; whatever it throws is
   * shown under `failureTitle`. A false answer means it reported its own
   * failure; true clears the passphrase.
   */
  const run = async (failureTitle: string, action: () => Promise<boolean>) => {
    setBusy(true);
    try {
      if (await action()) setPassphrase("");
    } catch (error) {
      failed(failureTitle, errorMessage(error));
    } finally {
      setBusy(false);
    }
  };

  const enable = async () => {
    if (blank) {
      failed(
        "Missing passphrase",
        "Enter a passphrase to encrypt your sync data.",
      );
      return;
    }
    await run("Sync setup failed", async () => {
      const setup = await service.setupSync(passphrase, DEFAULT_SYNC_TARGET);
      if (!setup.success) {
        failed("Sync setup failed", setup.error);
        return false;
      }
      const imported = await service.importChanges(
        passphrase,
        DEFAULT_SYNC_TARGET,
      );
      if (!imported.success) {
        console.warn("[SyncSettings] Initial import failed:", imported.error);
      }
      updateSyncSettings({
        ...TARGET_SETTINGS,
        enabled: true,
        lastSyncAt: currentTimestamp(),
      });
      await startAutoSync(passphrase, DEFAULT_SYNC_TARGET);
      toast({
        title: "Sync enabled",
        description: importedLine(
          imported.success ? imported.data.importedCount : undefined,
        ),
      });
      return true;
    });
  };

  const syncNow = async () => {
    if (blank) {
      failed("Missing passphrase", "Enter your passphrase to sync now.");
      return;
    }
    await run("Sync failed", async () => {
      const { exported, imported } = await service.syncPass(
        passphrase,
        DEFAULT_SYNC_TARGET,
      );
      if (!exported.success) {
        failed("Export failed", exported.error);
        return false;
      }
      if (!imported?.success) {
        failed("Import failed", imported?.error ?? "Import failed");
        return false;
      }
      updateSyncSettings({
        ...TARGET_SETTINGS,
        lastSyncAt: currentTimestamp(),
      });
      toast({
        title: "Sync complete",
        description: `Exported ${exported.data.changeCount ?? 0} changes, imported ${imported.data.importedCount ?? 0}.`,
      });
      return true;
    });
  };

  const disable = () =>
    run("Reset failed", async () => {
      const reset = await service.resetSync(DEFAULT_SYNC_TARGET);
      if (!reset.success) {
        failed("Reset failed", reset.error);
        return false;
      }
      stopAutoSync();
      updateSyncSettings({ enabled: false, lastSyncAt: undefined });
      toast({
        title: "Sync disabled",
        description:
          "Cloud sync configuration was cleared. You can enable it again at any time.",
      });
      return true;
    });

  return {
    passphrase,
    setPassphrase,
    blank,
    busy,
    enabled: settings.sync.enabled,
    lastSyncAt: settings.sync.lastSyncAt,
    autoSyncRunning: status.isRunning,
    enable,
    syncNow,
    disable,
  };
}
