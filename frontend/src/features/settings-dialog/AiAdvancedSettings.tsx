import { useState } from "react";
import { ChevronDown, Settings } from "lucide-react";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { Select } from "@/components/ui/select";
import type { PromptPreset } from "@/shared/settings/presets";
import {
  AI_PROVIDERS,
  CUSTOM_ENDPOINT_PROVIDER,
  defaultModelOf,
  modelsOf,
} from "@/shared/ai/providers";
import { useSettings } from "@/shared/settings/SettingsProvider";
import { joinClassNames } from "@/lib/utils";
import { PromptPresetCard } from "./PromptPresetCard";

/** The folding section of the AI tab: provider, address, model and presets. */
export function AiAdvancedSettings({
  open,
  onToggle,
}: {
  open: boolean;
  onToggle: () => void;
}) {
  const { settings, updateAiSettings } = useSettings();
  const ai = settings.ai;
  // The tab edits a copy of the presets taken when it was shown.
  const [presets, setPresets] = useState(ai.prompts);

  const changePreset = (index: number, preset: PromptPreset) => {
    const next = presets.map((p, i) => (i === index ? preset : p));
    setPresets(next);
    updateAiSettings({ prompts: next });
  };

  return (
    <section className="rounded-xl border">
      <button
        type="button"
        aria-expanded={open}
        onClick={onToggle}
        className="flex w-full items-center gap-2 p-4 text-left font-semibold"
      >
        <Settings className="size-4" />
        <span className="flex-1">Advanced Settings</span>
        <ChevronDown
          className={joinClassNames(
            "size-4 transition-transform",
            open && "rotate-180",
          )}
        />
      </button>
      {open && (
        <div className="space-y-5 border-t p-4">
          <p className="text-sm text-muted-foreground">
            Customize AI provider and model
          </p>
          <div className="space-y-2">
            <Label htmlFor="ai-provider">AI Provider</Label>
            <Select
              id="ai-provider"
              value={ai.provider}
              options={AI_PROVIDERS}
              // A base URL stays stored, hidden, for when its provider returns.
              onValueChange={(provider) =>
                updateAiSettings({ provider, model: defaultModelOf(provider) })
              }
            />
          </div>
          {ai.provider === CUSTOM_ENDPOINT_PROVIDER && (
            <div className="space-y-2">
              <Label htmlFor="base-url">Base URL</Label>
              <Input
                id="base-url"
                value={ai.baseUrl ?? ""}
                placeholder="http://localhost:11434/v1"
                onChange={(event) =>
                  updateAiSettings({ baseUrl: event.target.value })
                }
              />
              <p className="text-xs text-muted-foreground">
                Custom API endpoint for OpenAI-compatible services
              </p>
            </div>
          )}
          <div className="space-y-2">
            <Label htmlFor="ai-model">Model</Label>
            <Select
              id="ai-model"
              value={ai.model}
              options={modelsOf(ai.provider)}
              onValueChange={(model) => updateAiSettings({ model })}
            />
          </div>
          <div className="space-y-3">
            <div>
              <h4 className="font-semibold">Prompt Presets</h4>
              <p className="text-sm text-muted-foreground">
                Customize the AI prompts available in Zen Mode
              </p>
            </div>
            {presets.map((preset, index) => (
              <PromptPresetCard
                key={index}
                position={index + 1}
                preset={preset}
                onChange={(next) => changePreset(index, next)}
              />
            ))}
          </div>
        </div>
      )}
    </section>
  );
}
