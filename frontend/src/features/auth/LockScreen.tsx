import { useState } from "react";
import { Fingerprint } from "lucide-react";
import { Button } from "@/components/ui/button";
import {
  Card,
  CardContent,
  CardDescription,
  CardFooter,
  CardHeader,
  CardTitle,
} from "@/components/ui/card";
import { unlockAuth } from "@/lib/commands";
import { toast } from "@/lib/toast";

/** The screen in front of a locked journal: the owner check opens it. */
export function LockScreen({ onUnlocked }: { onUnlocked: () => void }) {
  const [busy, setBusy] = useState(false);

  const unlock = async () => {
    setBusy(true);
    try {
      await unlockAuth();
      onUnlocked();
    } catch (error) {
      const message = error instanceof Error ? error.message : "";
      toast({
        variant: "destructive",
        title: "Authentication Failed",
        description: message || "Failed to authenticate with Touch ID",
      });
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="fixed inset-0 flex items-center justify-center bg-gradient-to-br from-background via-primary/5 to-primary/15 p-4">
      <Card className="w-full max-w-md shadow-2xl">
        <CardHeader className="items-center text-center">
          <div className="mb-2 flex size-20 items-center justify-center rounded-full bg-primary/10 text-primary">
            <Fingerprint className="size-12" aria-hidden="true" />
          </div>
          <CardTitle className="text-2xl">Unlock Tavrin</CardTitle>
          <CardDescription>
            Use Touch ID to unlock your encrypted journal
          </CardDescription>
        </CardHeader>
        <CardContent className="flex flex-col items-center gap-4 text-center">
          <p className="text-sm text-muted-foreground">
            Touch the fingerprint sensor to continue
          </p>
          <Fingerprint
            className="size-16 animate-pulse text-primary/70"
            aria-hidden="true"
          />
        </CardContent>
        <CardFooter>
          <Button
            size="lg"
            className="w-full"
            disabled={busy}
            onClick={() => void unlock()}
          >
            <Fingerprint className="size-5" />
            {busy ? "Authenticating..." : "Unlock with Touch ID"}
          </Button>
        </CardFooter>
      </Card>
    </div>
  );
}
