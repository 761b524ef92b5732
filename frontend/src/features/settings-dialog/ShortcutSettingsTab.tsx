import { Keyboard, ShieldCheck, X } from "lucide-react";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { joinClassNames } from "@/lib/utils";
import { useSettings } from "@/shared/settings/SettingsProvider";
import type { ShortcutSettings } from "@/shared/settings/settings";
import { superKeyName } from "./shortcutKeys";
import { TabHeading } from "./TabHeading";
import { useShortcutCapture } from "./useShortcutCapture";

const AI_PROMPT_FIELDS: Array<{
  label: string;
  id: string;
  key: keyof ShortcutSettings & string;
  placeholder: string;
}> = [
  {
    label: "AI Prompt 1",
    id: "ai-prompt-one",
    key: "aiPromptOne",
    placeholder: "CmdOrCtrl+Shift+1",
  },
  {
    label: "AI Prompt 2",
    id: "ai-prompt-two",
    key: "aiPromptTwo",
    placeholder: "CmdOrCtrl+Shift+2",
  },
  {
    label: "AI Prompt 3",
    id: "ai-prompt-three",
    key: "aiPromptThree",
    placeholder: "CmdOrCtrl+Shift+3",
  },
];

/** What to do in the shortcut field: while capturing, and otherwise. */
function CaptureHint({ capturing }: { capturing: boolean }) {
  return capturing ? (
    <div className="rounded-lg border border-violet-500/30 bg-violet-500/10 p-3 text-sm">
      <p className="flex items-center gap-2 font-bold text-violet-600 dark:text-violet-400">
        <span className="size-2 animate-pulse rounded-full bg-violet-500" />
        Listening for keys...
      </p>
      <p className="mt-1 text-muted-foreground">
        Press your desired key combination or Escape to cancel. Requires at
        least one modifier key ({superKeyName()}, Ctrl, Alt, or Shift).
      </p>
    </div>
  ) : (
    <div className="rounded-lg bg-muted p-3 text-sm text-muted-foreground">
      Click &apos;Capture&apos; to record a key combination, or type manually.
      <br />
      <strong>Tip:</strong> Use combinations like {`${superKeyName()}+Shift+J`}{" "}
      for best results.
    </div>
  );
}

/** The shortcuts of the three AI prompts, stored as typed. */
function AiPromptShortcuts() {
  const { settings, updateShortcutSettings } = useSettings();
  return (
    <section className="space-y-4 rounded-xl border bg-muted/30 p-5">
      <div>
        <h3 className="font-semibold">AI Prompt Shortcuts</h3>
        <p className="text-sm text-muted-foreground">
          Shortcuts for AI prompts in Zen Mode (only active when writing)
        </p>
      </div>
      {AI_PROMPT_FIELDS.map(({ label, id, key, placeholder }) => (
        <div key={id} className="space-y-2">
          <Label htmlFor={id}>{label}</Label>
          <Input
            id={id}
            value={String(settings.shortcuts[key] ?? "")}
            placeholder={placeholder}
            onChange={(event) =>
              updateShortcutSettings({ [key]: event.target.value })
            }
            className="font-mono"
          />
        </div>
      ))}
      <p className="text-xs text-muted-foreground">
        These shortcuts only work when Zen Mode is active and AI features are
        enabled.
      </p>
    </section>
  );
}

/** The Shortcuts category: the quick-access shortcut and the AI prompts'. */
export function ShortcutSettingsTab({ isOpen }: { isOpen: boolean }) {
  const shortcut = useShortcutCapture(isOpen);
  const { capturing } = shortcut;

  return (
    <div className="space-y-6">
      <TabHeading
        icon={Keyboard}
        title="Keyboard Shortcuts"
        description="Customize keyboard shortcuts for quick access and AI features."
      />

      <section className="space-y-4 rounded-xl border border-violet-500/20 bg-violet-500/5 p-5">
        <div className="flex items-start gap-3">
          <div className="flex size-8 shrink-0 items-center justify-center rounded-lg bg-violet-500/15 text-violet-600 dark:text-violet-400">
            <Keyboard className="size-4" />
          </div>
          <div>
            <h3 className="font-semibold">Quick Journal Access</h3>
            <p className="text-sm text-muted-foreground">
              Global shortcut to open the app, switch to Today view, and enter
              zen mode for journal writing.
            </p>
          </div>
        </div>

        <div
          className={joinClassNames(
            "space-y-2",
            capturing && "animate-pulse-slow",
          )}
        >
          <Label htmlFor="open-app-shortcut">Shortcut Key Combination</Label>
          <div className="flex items-center gap-2">
            <div className="relative flex-1">
              <Input
                id="open-app-shortcut"
                value={shortcut.fieldText}
                readOnly={capturing}
                placeholder="No shortcut set"
                onFocus={() => {
                  if (!capturing) shortcut.startCapture();
                }}
                onBlur={shortcut.dropDraft}
                onChange={(event) => shortcut.typeByHand(event.target.value)}
                aria-invalid={
                  shortcut.refused ||
                  shortcut.refusalReason !== null ||
                  undefined
                }
                className={joinClassNames(
                  "font-mono",
                  capturing && "bg-violet-500/10 ring-2 ring-violet-500",
                )}
              />
              {capturing && (
                <span className="absolute right-2 top-2 size-2 animate-pulse rounded-full bg-violet-500" />
              )}
            </div>
            {capturing ? (
              <>
                <Button
                  size="sm"
                  onClick={() => void shortcut.save()}
                  className="bg-violet-600 text-white hover:bg-violet-700"
                >
                  <ShieldCheck className="size-4" />
                  Save
                </Button>
                <Button size="sm" variant="ghost" onClick={shortcut.endCapture}>
                  <X className="size-4" />
                  Cancel
                </Button>
              </>
            ) : (
              <Button
                size="sm"
                variant="outline"
                onClick={shortcut.startCapture}
              >
                <Keyboard className="size-4" />
                Capture
              </Button>
            )}
          </div>
          {shortcut.refused && (
            <p role="alert" className="text-sm text-destructive">
              Requires at least one modifier key ({superKeyName()}, Ctrl, Alt,
              or Shift).
            </p>
          )}
          {shortcut.refusalReason !== null && (
            <p role="alert" className="text-sm text-destructive">
              Failed to register shortcut: {shortcut.refusalReason}
            </p>
          )}
        </div>

        <CaptureHint capturing={capturing} />
      </section>

      <AiPromptShortcuts />
    </div>
  );
}
