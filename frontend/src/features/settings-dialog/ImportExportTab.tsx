import { useState } from "react";
import {
  Database,
  Download,
  FileArchive,
  Lock,
  TriangleAlert,
  Upload,
} from "lucide-react";
import { Alert, AlertDescription, AlertTitle } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import {
  Card,
  CardContent,
  CardDescription,
  CardHeader,
  CardTitle,
} from "@/components/ui/card";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { invokeRaw } from "@/lib/bridge";
import type { Envelope } from "@/lib/commands";
import { errorMessage } from "@/lib/errors";
import { reloadPage } from "@/lib/page";
import { toast } from "@/lib/toast";

type View = "none" | "export" | "import";

/** How long the "imported" toast stays before the page reloads. */
export const RELOAD_DELAY_MS = 1500;

function Tile({
  tone,
  children,
}: {
  tone: "green" | "amber";
  children: React.ReactNode;
}) {
  return (
    <div
      className={
        tone === "green"
          ? "flex size-10 items-center justify-center rounded-lg bg-green-500/15 text-green-600 dark:text-green-400"
          : "flex size-10 items-center justify-center rounded-lg bg-amber-500/15 text-amber-600 dark:text-amber-400"
      }
    >
      {children}
    </div>
  );
}

function BackButton({ onClick }: { onClick: () => void }) {
  return (
    <Button variant="ghost" size="sm" onClick={onClick}>
      ← Back
    </Button>
  );
}

export function ImportExportTab() {
  const [activeView, setActiveView] = useState<View>("none");
  const [exportPassphrase, setExportPassphrase] = useState("");
  const [importPassphrase, setImportPassphrase] = useState("");

  const exportBackup = async () => {
    if (exportPassphrase.trim() === "") {
      toast({
        variant: "destructive",
        title: "Passphrase required",
        description: "Please enter a passphrase to encrypt your export",
      });
      return;
    }
    try {
      // Sent as typed: surrounding spaces are part of the passphrase.
      const answer = await invokeRaw<Envelope<{ path: string }>>(
        "database_export_encrypted",
        { passphrase: exportPassphrase },
      );
      if (answer.success && answer.data) {
        toast({
          title: "Database exported",
          description: `Your encrypted database has been exported to ${answer.data.path}`,
        });
        setExportPassphrase("");
      } else if (answer.error && answer.error !== "Export cancelled") {
        toast({
          variant: "destructive",
          title: "Export failed",
          description: answer.error,
        });
      }
    } catch (error) {
      toast({
        variant: "destructive",
        title: "Export failed",
        description: errorMessage(error),
      });
    }
  };

  const importBackup = async () => {
    try {
      const answer = await invokeRaw<Envelope<{ imported?: boolean }>>(
        "database_import_encrypted",
        { passphrase: importPassphrase },
      );
      if (answer.success && answer.data?.imported === true) {
        toast({
          title: "Database imported",
          description:
            "Your database has been imported successfully. The app will reload.",
        });
        setImportPassphrase("");
        setTimeout(reloadPage, RELOAD_DELAY_MS);
      } else if (answer.error && answer.error !== "Import cancelled") {
        toast({
          variant: "destructive",
          title: "Import failed",
          description: answer.error,
        });
      }
    } catch (error) {
      toast({
        variant: "destructive",
        title: "Import failed",
        description: errorMessage(error),
      });
    }
  };

  return (
    <div className="space-y-6">
      <div>
        <h2 className="flex items-center gap-2 text-2xl font-semibold">
          <Database className="size-6" />
          Import/Export
        </h2>
        <p className="text-sm text-muted-foreground">
          Backup your journal or restore from a previous backup
        </p>
      </div>

      {activeView === "none" && (
        <div className="grid gap-4 md:grid-cols-2">
          <button
            type="button"
            onClick={() => setActiveView("export")}
            className="text-left transition-all hover:scale-[1.02] [&>div]:hover:shadow-lg"
          >
            <Card className="h-full">
              <CardHeader>
                <Tile tone="green">
                  <Download className="size-5" />
                </Tile>
                <CardTitle>Export</CardTitle>
                <CardDescription>
                  Create a secure backup of your journal
                </CardDescription>
              </CardHeader>
            </Card>
          </button>
          <button
            type="button"
            onClick={() => setActiveView("import")}
            className="text-left transition-all hover:scale-[1.02] [&>div]:hover:shadow-lg"
          >
            <Card className="h-full">
              <CardHeader>
                <Tile tone="amber">
                  <Upload className="size-5" />
                </Tile>
                <CardTitle>Import</CardTitle>
                <CardDescription>
                  Restore from a backup file (.tavrin or .tavrin.enc)
                </CardDescription>
              </CardHeader>
            </Card>
          </button>
        </div>
      )}

      {activeView === "export" && (
        <div className="space-y-4">
          <BackButton onClick={() => setActiveView("none")} />
          <Card>
            <CardHeader>
              <div className="flex items-center gap-3">
                <Tile tone="green">
                  <Download className="size-5" />
                </Tile>
                <div className="space-y-1.5">
                  <CardTitle>Export Your Journal</CardTitle>
                  <CardDescription>
                    Create a secure, encrypted backup of all your journal
                    entries
                  </CardDescription>
                </div>
              </div>
            </CardHeader>
            <CardContent className="space-y-4">
              <div className="flex gap-3 rounded-lg bg-muted p-4 text-sm">
                <FileArchive className="size-5 shrink-0 text-muted-foreground" />
                <div>
                  <p className="font-medium">What gets exported:</p>
                  <ul className="mt-1 list-inside list-disc text-muted-foreground">
                    <li>All journal entries and their content</li>
                    <li>Entry dates and metadata</li>
                    <li>Your personal settings and preferences</li>
                  </ul>
                </div>
              </div>
              <div className="space-y-2">
                <Label
                  htmlFor="export-passphrase"
                  className="flex items-center gap-1.5"
                >
                  <Lock className="size-4" />
                  Encryption Passphrase
                </Label>
                <Input
                  id="export-passphrase"
                  type="password"
                  placeholder="Create a strong passphrase"
                  value={exportPassphrase}
                  onChange={(event) => setExportPassphrase(event.target.value)}
                />
                <p className="text-xs text-muted-foreground">
                  Choose a memorable but secure passphrase. You&apos;ll need
                  this exact passphrase to restore your backup later.
                </p>
              </div>
              <Button
                size="lg"
                className="w-full"
                disabled={exportPassphrase.trim() === ""}
                onClick={() => void exportBackup()}
              >
                <Download className="size-4" />
                Create Encrypted Backup
              </Button>
            </CardContent>
          </Card>
        </div>
      )}

      {activeView === "import" && (
        <div className="space-y-4">
          <BackButton onClick={() => setActiveView("none")} />
          <Card className="border-destructive/50">
            <CardHeader>
              <div className="flex items-center gap-3">
                <Tile tone="amber">
                  <Upload className="size-5" />
                </Tile>
                <div className="space-y-1.5">
                  <CardTitle>Import from Backup</CardTitle>
                  <CardDescription>
                    Restore your journal from a backup file (.tavrin or
                    .tavrin.enc)
                  </CardDescription>
                </div>
              </div>
            </CardHeader>
            <CardContent className="space-y-4">
              <Alert variant="destructive">
                <TriangleAlert className="size-4" />
                <AlertTitle>Warning: This action cannot be undone</AlertTitle>
                <AlertDescription>
                  Importing will replace ALL current data with the backup. Make
                  sure to export your current journal first if you want to keep
                  it.
                </AlertDescription>
              </Alert>
              <div className="space-y-2">
                <Label
                  htmlFor="import-passphrase"
                  className="flex items-center gap-1.5"
                >
                  <Lock className="size-4" />
                  Decryption Passphrase
                </Label>
                <Input
                  id="import-passphrase"
                  type="password"
                  placeholder="Enter the passphrase (only for .tavrin.enc files)"
                  value={importPassphrase}
                  onChange={(event) => setImportPassphrase(event.target.value)}
                />
                <p className="text-xs text-muted-foreground">
                  Required for encrypted .tavrin.enc files. Leave empty for
                  plaintext .tavrin files.
                </p>
              </div>
              <Button
                size="lg"
                variant="destructive"
                className="w-full"
                onClick={() => void importBackup()}
              >
                <Upload className="size-4" />
                Select Backup File & Import
              </Button>
            </CardContent>
          </Card>
        </div>
      )}
    </div>
  );
}
