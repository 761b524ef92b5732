import { invoke } from "@/lib/commands";
import { errorMessage } from "@/lib/errors";
import { toast } from "@/lib/toast";
import {
  announceImportAndReload,
  replaceJournal,
} from "@/shared/journal/journalImport";

export const IMPORT_CONFIRMATION =
  "Do you want to import this database file? This will replace ALL your current data. This action cannot be undone.";

const failed = (description: string) =>
  toast({ variant: "destructive", title: "Import failed", description });

/** Offers a backup file the program was opened with for import. */
export async function importOpenedFile(filePath: string): Promise<void> {
  if (!window.confirm(IMPORT_CONFIRMATION)) return;
  try {
    const answer = await replaceJournal(
      () => invoke("database_import_from_path", { filePath }),
      (result) => result?.imported === true,
    );
    if (answer?.imported === true) announceImportAndReload();
  } catch (error) {
    failed(errorMessage(error));
  }
}
