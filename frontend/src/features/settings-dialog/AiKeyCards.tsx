import { type FormEvent, useState } from "react";
import { CheckCircle2, Loader2, Sparkles, Trash2 } from "lucide-react";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { Switch } from "@/components/ui/switch";
import { isBlank } from "@/shared/ai/actions";
import { modelsOf, providerLabel } from "@/shared/ai/providers";
import type { AiSettings } from "@/shared/settings/settings";

const CARD = "space-y-4 rounded-xl border p-5";

/** The card shown while a key is stored: the switch and the way out. */
export function AiReadyCard({
  ai,
  advancedOpen,
  onEnabledChange,
  onClear,
}: {
  ai: AiSettings;
  advancedOpen: boolean;
  onEnabledChange: (enabled: boolean) => void;
  onClear: () => void;
}) {
  const model = modelsOf(ai.provider).find((m) => m.value === ai.model);
  const provider = providerLabel(ai.provider);
  return (
    <section className={`${CARD} border-emerald-500/30 bg-emerald-500/5`}>
      <div className="flex items-center gap-3">
        <CheckCircle2 className="size-6 shrink-0 text-emerald-600 dark:text-emerald-400" />
        <div className="flex-1">
          <h3 className="font-semibold">AI Ready</h3>
          <p className="text-sm text-muted-foreground">
            {advancedOpen ? provider : `Using ${provider}`}
          </p>
        </div>
        <Switch
          aria-label="AI features"
          checked={ai.enabled}
          onCheckedChange={onEnabledChange}
        />
      </div>
      {advancedOpen && model && (
        <p className="text-sm text-muted-foreground">Model: {model.label}</p>
      )}
      <Button
        variant="outline"
        className="w-full text-destructive hover:text-destructive"
        onClick={onClear}
      >
        <Trash2 className="size-4" />
        Clear Setup
      </Button>
    </section>
  );
}

const KEY_STEPS = [
  "Tap the button below to open Google AI Studio",
  "Sign in with your Google account (or create one for free)",
  'Click "Create API Key" at the top right',
  "Copy your API key",
  "Come back here and paste it in the box below",
];

/** The card shown while no key is stored: how to get one and where to put it. */
export function AiGetStartedCard({
  provider,
  advancedOpen,
  saving,
  onSave,
  onOpenKeyPage,
}: {
  provider: string;
  advancedOpen: boolean;
  saving: boolean;
  /** Resolves with whether the key was stored. */
  onSave: (key: string) => Promise<boolean>;
  onOpenKeyPage: () => void;
}) {
  // The key goes from this field to the keychain and nowhere else.
  const [key, setKey] = useState("");

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (saving) return;
    if (await onSave(key)) setKey("");
  };

  return (
    <section className={`${CARD} bg-card`}>
      <div className="flex items-start gap-3">
        <Sparkles className="mt-0.5 size-6 shrink-0 text-primary" />
        <div>
          <h3 className="font-semibold">Get Started with AI</h3>
          <p className="text-sm text-muted-foreground">
            {advancedOpen
              ? "Enter your API key to enable AI features"
              : "AI helps you write better journal entries with suggestions, improvements, and insights"}
          </p>
        </div>
      </div>

      {!advancedOpen && (
        <div className="space-y-3 rounded-lg bg-muted p-4 text-sm">
          <p className="font-medium">How to get your free API key:</p>
          <ol className="list-decimal space-y-1 pl-5 text-muted-foreground">
            {KEY_STEPS.map((step) => (
              <li key={step}>{step}</li>
            ))}
          </ol>
          <Button variant="outline" className="w-full" onClick={onOpenKeyPage}>
            Get Your Free API Key
          </Button>
        </div>
      )}

      <form className="space-y-2" onSubmit={(event) => void submit(event)}>
        <Label htmlFor="api-key">
          {advancedOpen ? "API Key" : "Paste your key here"}
        </Label>
        <Input
          id="api-key"
          type="password"
          autoComplete="off"
          placeholder="AIza..."
          value={key}
          onChange={(event) => setKey(event.target.value)}
        />
        <p className="text-xs text-muted-foreground">
          Your key stays on your device and is stored securely
        </p>
        <Button
          type="submit"
          className="w-full"
          disabled={saving || isBlank(key)}
        >
          {saving && <Loader2 className="size-4 animate-spin" />}
          {saving ? "Saving..." : "Save & Enable AI"}
        </Button>
      </form>

      {advancedOpen && provider === "gemini" && (
        <Button variant="link" className="h-auto p-0" onClick={onOpenKeyPage}>
          Get an API key from Google AI Studio
        </Button>
      )}
    </section>
  );
}
