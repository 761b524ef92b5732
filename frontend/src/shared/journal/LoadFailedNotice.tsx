import { Alert, AlertDescription } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";

/** Says that a day could not be read, so its editor stays read-only. */
export function LoadFailedNotice({
  what,
  onRetry,
}: {
  /** "This day", "Today's entry". */
  what: string;
  onRetry?: () => void;
}) {
  return (
    <Alert variant="destructive">
      <AlertDescription className="flex items-center justify-between gap-2">
        <span>
          {what} could not be loaded, so it can't be edited right now.
        </span>
        {onRetry && (
          <Button size="sm" variant="outline" onClick={onRetry}>
            Try again
          </Button>
        )}
      </AlertDescription>
    </Alert>
  );
}
