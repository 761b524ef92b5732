import { type ComponentType, useState } from "react";
import {
  Database,
  Download,
  FileArchive,
  Lock,
  type LucideProps,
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
import { CommandError, invoke } from "@/lib/commands";
import { errorMessage } from "@/lib/errors";
import { toast } from "@/lib/toast";
import { joinClassNames } from "@/lib/utils";
import {
  announceImportAndReload,
  replaceJournal,
} from "@/shared/journal/journalImport";
import { TabHeading } from "./TabHeading";

type View = "none" | "export" | "import";

const TILE_TONES = {
  green: "bg-green-500/15 text-green-600 dark:text-green-400",
  amber: "bg-amber-500/15 text-amber-600 dark:text-amber-400",
};

interface Heading {
  tone: keyof typeof TILE_TONES;
  icon: ComponentType<LucideProps>;
  title: string;
  description: string;
}

function Tile({ tone, icon: Icon }: Pick<Heading, "tone" | "icon">) {
  return (
    <div
      className={joinClassNames(
        "flex size-10 shrink-0 items-center justify-center rounded-lg",
        TILE_TONES[tone],
      )}
    >
      <Icon className="size-5" />
    </div>
  );
}

function ChoiceCard({
  onClick,
  ...heading
}: Heading & { onClick: () => void }) {
  return (
    <button
      type="button"
      onClick={onClick}
      className="text-left transition-all hover:scale-[1.02] [&>div]:hover:shadow-lg"
    >
      <Card className="h-full">
        <CardHeader>
          <Tile {...heading} />
          <CardTitle>{heading.title}</CardTitle>
          <CardDescription>{heading.description}</CardDescription>
        </CardHeader>
      </Card>
    </button>
  );
}

function ViewHeader(heading: Heading) {
  return (
    <CardHeader>
      <div className="flex items-center gap-3">
        <Tile {...heading} />
        <div className="space-y-1.5">
          <CardTitle>{heading.title}</CardTitle>
          <CardDescription>{heading.description}</CardDescription>
        </div>
      </div>
    </CardHeader>
  );
}

/**
 * Runs a backup command and gives its data on success. Failures show as a
 * toast, except the user's own cancel of a dialog, which shows nothing.
 */
async function runBackupCommand<T>(
  run: () => Promise<T>,
  action: "Export" | "Import",
): Promise<T | undefined> {
  try {
    return await run();
  } catch (error) {
    const refused = error instanceof CommandError;
    if (
      refused &&
      (!error.message || error.message === `${action} cancelled`)
    ) {
      return undefined;
    }
    toast({
      variant: "destructive",
      title: `${action} failed`,
      description: refused ? error.message : errorMessage(error),
    });
  }
  return undefined;
}

function PassphraseField({
  id,
  label,
  placeholder,
  hint,
  value,
  onChange,
}: {
  id: string;
  label: string;
  placeholder: string;
  hint: string;
  value: string;
  onChange: (value: string) => void;
}) {
  return (
    <div className="space-y-2">
      <Label htmlFor={id} className="flex items-center gap-1.5">
        <Lock className="size-4" />
        {label}
      </Label>
      <Input
        id={id}
        type="password"
        placeholder={placeholder}
        value={value}
        onChange={(event) => onChange(event.target.value)}
      />
      <p className="text-xs text-muted-foreground">{hint}</p>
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
    // Sent as typed: surrounding spaces are part of the passphrase.
    const data = await runBackupCommand(
      () =>
        invoke("database_export_encrypted", { passphrase: exportPassphrase }),
      "Export",
    );
    if (data) {
      toast({
        title: "Database exported",
        description: `Your encrypted database has been exported to ${data.path}`,
      });
      setExportPassphrase("");
    }
  };

  const importBackup = async () => {
    const data = await replaceJournal(
      () =>
        runBackupCommand(
          () =>
            invoke("database_import_encrypted", {
              passphrase: importPassphrase,
            }),
          "Import",
        ),
      (answer) => answer?.imported === true,
    );
    if (data?.imported === true) {
      announceImportAndReload();
      setImportPassphrase("");
    }
  };

  return (
    <div className="space-y-6">
      <TabHeading
        icon={Database}
        title="Import/Export"
        description="Backup your journal or restore from a previous backup"
      />

      {activeView === "none" && (
        <div className="grid gap-4 md:grid-cols-2">
          <ChoiceCard
            tone="green"
            icon={Download}
            title="Export"
            description="Create a secure backup of your journal"
            onClick={() => setActiveView("export")}
          />
          <ChoiceCard
            tone="amber"
            icon={Upload}
            title="Import"
            description="Restore from a backup file (.tavrin or .tavrin.enc)"
            onClick={() => setActiveView("import")}
          />
        </div>
      )}

      {activeView === "export" && (
        <div className="space-y-4">
          <BackButton onClick={() => setActiveView("none")} />
          <Card>
            <ViewHeader
              tone="green"
              icon={Download}
              title="Export Your Journal"
              description="Create a secure, encrypted backup of all your journal entries"
            />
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
              <PassphraseField
                id="export-passphrase"
                label="Encryption Passphrase"
                placeholder="Create a strong passphrase"
                hint="Choose a memorable but secure passphrase. You'll need this exact passphrase to restore your backup later."
                value={exportPassphrase}
                onChange={setExportPassphrase}
              />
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
            <ViewHeader
              tone="amber"
              icon={Upload}
              title="Import from Backup"
              description="Restore your journal from a backup file (.tavrin or .tavrin.enc)"
            />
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
              <PassphraseField
                id="import-passphrase"
                label="Decryption Passphrase"
                placeholder="Enter the passphrase (only for .tavrin.enc files)"
                hint="Required for encrypted .tavrin.enc files. Leave empty for plaintext .tavrin files."
                value={importPassphrase}
                onChange={setImportPassphrase}
              />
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
