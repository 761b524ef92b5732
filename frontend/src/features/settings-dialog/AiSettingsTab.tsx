import { useState } from "react";
import { Sparkles } from "lucide-react";
import { invoke } from "@/lib/commands";
import { toast } from "@/lib/toast";
import { useSettings } from "@/shared/settings/SettingsProvider";
import { AiAdvancedSettings } from "./AiAdvancedSettings";
import { AiGetStartedCard, AiReadyCard } from "./AiKeyCards";
import { TabHeading } from "./TabHeading";
import { useAiKey } from "./useAiKey";

const KEY_PAGE = "https://aistudio.google.com/app/apikey";

/** Opens Google AI Studio's key page in the default browser. */
function openKeyPage(): void {
  // An answer that reports failure is not looked at; only a refused call is.
  invoke("open_url", { url: KEY_PAGE }).catch((error: unknown) => {
    console.error("Failed to open URL:", error);
    toast({
      title: "Failed to open link",
      description: `Please visit: ${KEY_PAGE}`,
      variant: "destructive",
    });
  });
}

/** The settings dialog's AI category: the key, the switch, provider and presets. */
export function AiSettingsTab() {
  const { settings, updateAiSettings } = useSettings();
  const ai = settings.ai;
  const key = useAiKey();
  const [advancedOpen, setAdvancedOpen] = useState(false);
  // OpenAI is moved to Gemini once per showing of the tab, at the first
  // opening of the advanced section; chosen again after that, it stays.
  const [providerSwitched, setProviderSwitched] = useState(false);

  const toggleAdvanced = () => {
    const opening = !advancedOpen;
    setAdvancedOpen(opening);
    if (opening && ai.provider === "openai" && !providerSwitched) {
      setProviderSwitched(true);
      updateAiSettings({ provider: "gemini", model: "gemini-2.5-flash" });
    }
  };

  return (
    <div className="space-y-6">
      <TabHeading
        icon={Sparkles}
        title="AI Assistant"
        description="Get AI-powered writing assistance for your journal"
      />
      {key.stored ? (
        <AiReadyCard
          ai={ai}
          advancedOpen={advancedOpen}
          onEnabledChange={(enabled) => updateAiSettings({ enabled })}
          onClear={() => void key.clear()}
        />
      ) : (
        <AiGetStartedCard
          provider={ai.provider}
          advancedOpen={advancedOpen}
          saving={key.saving}
          onSave={key.save}
          onOpenKeyPage={openKeyPage}
        />
      )}
      <AiAdvancedSettings open={advancedOpen} onToggle={toggleAdvanced} />
      <p className="text-center text-xs text-muted-foreground">
        Your API key and journal content stay private on your device
      </p>
    </div>
  );
}
