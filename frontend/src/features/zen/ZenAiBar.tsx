import { Loader2, Sparkles } from "lucide-react";
import { Button } from "@/components/ui/button";
import type { PromptPreset } from "@/shared/ai/presets";

export interface ZenAiBarProps {
  prompts: PromptPreset[];
  /** The running action: "prompt-<n>", "autofill" or null. */
  action: string | null;
  disabled: boolean;
  onRunPreset: (index: number) => void;
  /** Absent when the writer cannot fill the other fields. */
  onAutofill?: () => void;
}

/** The AI actions at the bottom left; they unfold upwards on hover or focus. */
export function ZenAiBar({
  prompts,
  action,
  disabled,
  onRunPreset,
  onAutofill,
}: ZenAiBarProps) {
  // The presets unfold upwards, within the writer's left column.
  return (
    <div className="group flex w-fit max-w-full flex-col-reverse items-start gap-1 rounded-3xl border bg-background/80 p-1 opacity-50 shadow-sm transition-opacity focus-within:opacity-100 hover:opacity-100">
      <Button
        variant="ghost"
        size="icon"
        className="size-8 rounded-full"
        aria-label="Show AI prompts"
      >
        <Sparkles className="size-4" />
      </Button>
      <div className="hidden w-full flex-col items-stretch gap-1 group-focus-within:flex group-hover:flex">
        {prompts.map((preset, index) => (
          <Button
            key={`${index}-${preset.label}`}
            variant="ghost"
            size="sm"
            className="h-auto min-h-9 justify-between whitespace-normal text-left"
            disabled={disabled}
            onClick={() => onRunPreset(index)}
          >
            <span className="flex items-center gap-2 break-words">
              {action === `prompt-${index}` && (
                <Loader2 className="size-3 animate-spin" />
              )}
              {preset.label}
            </span>
            <span className="text-muted-foreground">⌘⇧{index + 1}</span>
          </Button>
        ))}
        {onAutofill && (
          <>
            <div className="my-1 h-px w-full bg-border" />
            <Button
              variant="ghost"
              size="sm"
              className="h-auto min-h-9 justify-between whitespace-normal text-left"
              disabled={disabled}
              onClick={onAutofill}
            >
              <span className="flex items-center gap-2">
                {action === "autofill" && (
                  <Loader2 className="size-3 animate-spin" />
                )}
                Autofill other fields
              </span>
              <span className="text-muted-foreground">⌘⇧4</span>
            </Button>
          </>
        )}
      </div>
    </div>
  );
}
