import { Star } from "lucide-react";
import { Button } from "@/components/ui/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogHeader,
  DialogTitle,
} from "@/components/ui/dialog";
import { CommandError, invoke } from "@/lib/commands";

// Set when the application is listed in the store.
const APP_STORE_ID = "0000000000";

// The store's review page over https: the shell opens only web, mail and
// phone addresses, not the store's own scheme.
export const STORE_REVIEW_URL = `https://apps.apple.com/app/id${APP_STORE_ID}?action=write-review`;

export interface RatingPromptProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onRate: () => void;
  onRemindLater: () => void;
  onDismiss: () => void;
}

export function RatingPrompt({
  open,
  onOpenChange,
  onRate,
  onRemindLater,
  onDismiss,
}: RatingPromptProps) {
  const rate = async () => {
    try {
      const answer = await invoke("open_url", { url: STORE_REVIEW_URL });
      if (!answer?.success) {
        throw new CommandError(answer?.error ?? "", answer?.code);
      }
    } catch (error) {
      console.error("Failed to open Mac App Store:", error);
      return;
    }
    onRate();
    onOpenChange(false);
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="sm:max-w-[425px]">
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <Star className="size-5 fill-yellow-400 text-yellow-400" />
            Enjoying Tavrin?
          </DialogTitle>
          <DialogDescription>
            You&apos;ve been using Tavrin for 14 days! If you&apos;re enjoying
            the app, would you mind taking a moment to rate it on the Mac App
            Store? It really helps us out!
          </DialogDescription>
        </DialogHeader>
        <div className="flex flex-col gap-2">
          <Button className="w-full" onClick={() => void rate()}>
            Rate on Mac App Store
          </Button>
          <div className="flex gap-2">
            <Button
              variant="outline"
              className="flex-1"
              onClick={() => {
                onRemindLater();
                onOpenChange(false);
              }}
            >
              Remind me later
            </Button>
            <Button
              variant="ghost"
              className="flex-1"
              onClick={() => {
                onDismiss();
                onOpenChange(false);
              }}
            >
              No thanks
            </Button>
          </div>
        </div>
      </DialogContent>
    </Dialog>
  );
}
