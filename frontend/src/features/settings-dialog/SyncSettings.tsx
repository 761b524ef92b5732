import { useState } from "react";
import { Cloud, RefreshCw, Shield, Trash2, TriangleAlert } from "lucide-react";
import { Button } from "@/components/ui/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { errorMessage } from "@/lib/errors";
import { toast } from "@/lib/toast";
import { useSettings } from "@/shared/settings/SettingsProvider";
import { DEFAULT_SYNC_TARGET } from "@/shared/settings/settings";
import { currentTimestamp } from "@/shared/sync/artifacts";
import { useSync } from "@/shared/sync/SyncProvider";
import { IpcSyncService } from "@/shared/sync/syncService";
import { CloudKitTransport } from "@/shared/sync/transports";
import { TabHeading } from "./TabHeading";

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

const Spinner = () => <RefreshCw className="size-4 animate-spin" />;

/** The Sync category: enable with a passphrase, sync by hand, disable. */
export function SyncSettings() {
  const { settings, updateSyncSettings } = useSettings();
  const { startAutoSync, stopAutoSync, status } = useSync();
  const [service] = useState(() => new IpcSyncService(new CloudKitTransport()));
  const [passphrase, setPassphrase] = useState("");
  const [busy, setBusy] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const blank = passphrase.trim() === "";
  const { enabled, lastSyncAt } = settings.sync;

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

  const enableSync = async () => {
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

  const disableSync = async () => {
    setConfirming(false);
    await run("Reset failed", async () => {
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
  };

  return (
    <div className="space-y-6">
      <TabHeading
        icon={Cloud}
        title="Cloud Sync"
        description="Sync your journal securely through Apple Cloud (CloudKit). Just enter a passphrase to encrypt your data locally and we take care of the rest."
      />

      <div className="space-y-2">
        <Label htmlFor="sync-passphrase" className="flex items-center gap-1.5">
          <Shield className="size-4" />
          Encryption Passphrase
        </Label>
        <Input
          id="sync-passphrase"
          type="password"
          placeholder="Enter a strong passphrase"
          value={passphrase}
          onChange={(event) => setPassphrase(event.target.value)}
        />
      </div>

      {!enabled ? (
        <Button
          className="w-full"
          disabled={busy || blank}
          onClick={enableSync}
        >
          {busy ? <Spinner /> : <Shield className="size-4" />}
          {busy ? "Setting up..." : "Enable Sync"}
        </Button>
      ) : (
        <div className="space-y-3">
          {lastSyncAt && (
            <p className="text-sm text-muted-foreground">
              Last synced: {new Date(lastSyncAt).toLocaleString()}
            </p>
          )}
          {!status.isRunning && (
            <p className="text-sm text-muted-foreground">
              Automatic sync is off until sync is enabled again; Sync Now runs
              one pass.
            </p>
          )}
          <Button className="w-full" disabled={busy || blank} onClick={syncNow}>
            {busy ? <Spinner /> : <RefreshCw className="size-4" />}
            {busy ? "Syncing..." : "Sync Now"}
          </Button>
          <Button
            variant="destructive"
            className="w-full"
            disabled={busy}
            onClick={() => setConfirming(true)}
          >
            <Trash2 className="size-4" />
            Disable Sync
          </Button>
        </div>
      )}

      <Dialog open={confirming} onOpenChange={setConfirming}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle className="flex items-center gap-2">
              <TriangleAlert className="size-5 text-destructive" />
              Disable Cloud Sync?
            </DialogTitle>
            <DialogDescription>
              This will remove local sync credentials and stop syncing with the
              cloud.
            </DialogDescription>
            <p className="text-sm text-muted-foreground">
              Your journal data stays on this Mac. You can re-enable sync at any
              time by re-entering your passphrase.
            </p>
          </DialogHeader>
          <DialogFooter>
            <Button
              variant="outline"
              disabled={busy}
              onClick={() => setConfirming(false)}
            >
              Cancel
            </Button>
            <Button variant="destructive" disabled={busy} onClick={disableSync}>
              {busy ? <Spinner /> : <Trash2 className="size-4" />}
              {busy ? "Disabling..." : "Disable Sync"}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </div>
  );
}
