import { reloadPage } from "@/lib/page";
import { toast } from "@/lib/toast";
import { resumeDaySaves, suspendDaySaves } from "./daySaver";

/** How long the "imported" toast stays before the page reloads. */
export const RELOAD_DELAY_MS = 1500;

/**
 * Runs an import that replaces the whole journal with no day saves in
 * between. When `imported` says it worked, saves stay stopped until the page
 * reloads; otherwise they resume.
 */
export async function replaceJournal<T>(
  run: () => Promise<T>,
  imported: (result: T) => boolean,
): Promise<T> {
  await suspendDaySaves();
  let done = false;
  try {
    const result = await run();
    done = imported(result);
    return result;
  } finally {
    if (!done) resumeDaySaves();
  }
}

/** Tells the user the import worked and reloads every view a moment later. */
export function announceImportAndReload(): void {
  toast({
    title: "Database imported",
    description:
      "Your database has been imported successfully. The app will reload.",
  });
  setTimeout(reloadPage, RELOAD_DELAY_MS);
}
