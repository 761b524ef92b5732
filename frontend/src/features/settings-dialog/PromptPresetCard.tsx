import { RotateCcw } from "lucide-react";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { Select } from "@/components/ui/select";
import { Textarea } from "@/components/ui/textarea";
import {
  DEFAULT_PROMPT_PRESETS,
  type PromptPreset,
} from "@/shared/settings/presets";

const OUTPUT_MODES = [
  { value: "append", label: "Append to journal" },
  { value: "replace", label: "Replace journal content" },
];

/** One preset of the AI tab; every edit hands back the whole changed preset. */
export function PromptPresetCard({
  position,
  preset,
  onChange,
}: {
  /** Counted from 1, as the keys number the presets. */
  position: number;
  preset: PromptPreset;
  onChange: (preset: PromptPreset) => void;
}) {
  const mode = preset.outputMode ?? "append";
  const original = DEFAULT_PROMPT_PRESETS[position - 1];
  const id = `prompt-${position}`;
  return (
    <div className="space-y-3 rounded-lg border bg-muted/30 p-4">
      <div className="flex items-center justify-between">
        <h5 className="text-sm font-semibold">Prompt {position}</h5>
        <Button
          variant="ghost"
          size="sm"
          disabled={!original}
          onClick={() => original && onChange(original)}
        >
          <RotateCcw className="size-3" />
          Reset
        </Button>
      </div>
      <Input
        aria-label={`Prompt ${position} label`}
        placeholder="Label"
        value={preset.label}
        onChange={(event) => onChange({ ...preset, label: event.target.value })}
      />
      <Textarea
        aria-label={`Prompt ${position} template`}
        placeholder="Prompt template"
        rows={2}
        className="min-h-0"
        value={preset.template}
        onChange={(event) =>
          onChange({ ...preset, template: event.target.value })
        }
      />
      <div className="space-y-2">
        <Label htmlFor={`${id}-mode`}>Output Mode</Label>
        <Select
          id={`${id}-mode`}
          value={mode}
          options={OUTPUT_MODES}
          onValueChange={(value) =>
            onChange({
              ...preset,
              outputMode: value as PromptPreset["outputMode"],
            })
          }
        />
        <p className="text-xs text-muted-foreground">
          {mode === "replace"
            ? "AI output will replace the entire journal content"
            : "AI output will be appended after your current journal content"}
        </p>
      </div>
    </div>
  );
}
