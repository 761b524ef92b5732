import { Loader2 } from "lucide-react";
import type { SaveStatus } from "./useSaveStatus";

/** "Saving...", "Saved" or "Error" at the top right of the view. */
export function SaveStatusLine({ status }: { status: SaveStatus }) {
  return (
    <div className="absolute right-8 top-6 text-sm" role="status">
      {status === "saving" && (
        <span className="flex items-center gap-2 text-muted-foreground">
          <Loader2 className="size-4 animate-spin" />
          Saving...
        </span>
      )}
      {status === "saved" && (
        <span className="flex items-center gap-2 text-primary">
          <span className="size-2 rounded-full bg-primary" />
          Saved
        </span>
      )}
      {status === "error" && (
        <span className="flex items-center gap-2 text-destructive">
          <span className="size-2 rounded-full bg-destructive" />
          Error
        </span>
      )}
    </div>
  );
}
