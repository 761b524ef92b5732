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

/** The AI actions at the bottom left; they unfold on hover or focus. */
export function ZenAiBar({
  prompts,
  action,
  disabled,
  onRunPreset,
  onAutofill,
}: ZenAiBarProps) {
  return (
    <div className="group fixed bottom-6 left-6 flex items-center gap-1 rounded-full border bg-background/80 p-1 opacity-50 shadow-sm transition-opacity focus-within:opacity-100 hover:opacity-100">
      <Button
        variant="ghost"
        size="icon"
        className="size-8 rounded-full"
        aria-label="Show AI prompts"
      >
        <Sparkles className="size-4" />
      </Button>
      <div className="hidden items-center gap-1 group-focus-within:flex group-hover:flex">
        {prompts.map((preset, index) => (
          <Button
            key={`${index}-${preset.label}`}
            variant="ghost"
            size="sm"
            disabled={disabled}
            onClick={() => onRunPreset(index)}
          >
            {action === `prompt-${index}` && (
              <Loader2 className="size-3 animate-spin" />
            )}
            {preset.label}
            <span className="text-muted-foreground">⌘⇧{index + 1}</span>
          </Button>
        ))}
        {onAutofill && (
          <>
            <div className="mx-1 h-5 w-px bg-border" />
            <Button
              variant="ghost"
              size="sm"
              disabled={disabled}
              onClick={onAutofill}
            >
              {action === "autofill" && (
                <Loader2 className="size-3 animate-spin" />
              )}
              Autofill other fields
              <span className="text-muted-foreground">⌘⇧4</span>
            </Button>
          </>
        )}
      </div>
    </div>
  );
}
