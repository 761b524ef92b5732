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
import { TabHeading } from "./TabHeading";
import { useSyncActions } from "./useSyncActions";

const Spinner = () => <RefreshCw className="size-4 animate-spin" />;

/** Asks before sync is disabled; `onConfirm` disables it. */
function ConfirmDisable({
  open,
  onOpenChange,
  busy,
  onConfirm,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  busy: boolean;
  onConfirm: () => void;
}) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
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
            onClick={() => onOpenChange(false)}
          >
            Cancel
          </Button>
          <Button variant="destructive" disabled={busy} onClick={onConfirm}>
            {busy ? <Spinner /> : <Trash2 className="size-4" />}
            {busy ? "Disabling..." : "Disable Sync"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

/** The Sync category: enable with a passphrase, sync by hand, disable. */
export function SyncSettings() {
  const sync = useSyncActions();
  const { busy, blank } = sync;
  const [confirming, setConfirming] = useState(false);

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
          value={sync.passphrase}
          onChange={(event) => sync.setPassphrase(event.target.value)}
        />
      </div>

      {!sync.enabled ? (
        <Button
          className="w-full"
          disabled={busy || blank}
          onClick={sync.enable}
        >
          {busy ? <Spinner /> : <Shield className="size-4" />}
          {busy ? "Setting up..." : "Enable Sync"}
        </Button>
      ) : (
        <div className="space-y-3">
          {sync.lastSyncAt && (
            <p className="text-sm text-muted-foreground">
              Last synced: {new Date(sync.lastSyncAt).toLocaleString()}
            </p>
          )}
          {!sync.autoSyncRunning && (
            <p className="text-sm text-muted-foreground">
              Automatic sync is off until sync is enabled again; Sync Now runs
              one pass.
            </p>
          )}
          <Button
            className="w-full"
            disabled={busy || blank}
            onClick={sync.syncNow}
          >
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

      <ConfirmDisable
        open={confirming}
        onOpenChange={setConfirming}
        busy={busy}
        onConfirm={() => {
          setConfirming(false);
          void sync.disable();
        }}
      />
    </div>
  );
}
