import { toast } from "./toast";

/** The message of a thrown error, or `fallback` when it carries none. */
export function errorMessage(
  error: unknown,
  fallback = "Unknown error",
): string {
  return error instanceof Error && error.message ? error.message : fallback;
}

/**
 * Logs a failure as "`what`:" with the error, and shows it as a destructive
 * "Error" toast saying `description` (`what` itself by default).
 */
export function reportFailure(
  what: string,
  error: unknown,
  description: string = what,
): void {
  console.error(`${what}:`, error);
  toast({ title: "Error", description, variant: "destructive" });
}

/** The failure of a save, logged under `what`. */
export function reportSaveFailure(what: string, error: unknown): void {
  reportFailure(what, error, `Failed to save entry: ${errorMessage(error)}`);
}
