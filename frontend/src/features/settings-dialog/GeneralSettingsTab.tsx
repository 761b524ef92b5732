import { type ComponentType, type ReactNode, useEffect, useState } from "react";
import {
  type LucideProps,
  Rocket,
  Settings,
  SlidersVertical,
} from "lucide-react";
import { EmojiIcon } from "@/components/icons";
import { Label } from "@/components/ui/label";
import { Switch } from "@/components/ui/switch";
import { getAutostartEnabled, setAutostartEnabled } from "@/lib/commands";
import { errorMessage } from "@/lib/errors";
import { toast } from "@/lib/toast";
import { joinClassNames } from "@/lib/utils";
import { useSettings } from "@/shared/settings/SettingsProvider";
import type { FieldName } from "@/shared/settings/settings";
import { ColorPicker } from "./ColorPicker";

const TINTS = {
  indigo: "bg-indigo-500/10 text-indigo-600 dark:text-indigo-400",
  blue: "bg-blue-500/10 text-blue-600 dark:text-blue-400",
  purple: "bg-purple-500/10 text-purple-600 dark:text-purple-400",
  emerald: "bg-emerald-500/10 text-emerald-600 dark:text-emerald-400",
  orange: "bg-orange-500/10 text-orange-600 dark:text-orange-400",
};

function Section({
  icon: Icon,
  tint,
  title,
  description,
  children,
}: {
  icon: ComponentType<LucideProps>;
  tint: keyof typeof TINTS;
  title: string;
  description?: string;
  children: ReactNode;
}) {
  return (
    <section className="space-y-4 rounded-xl border bg-card p-5">
      <div className="flex items-start gap-3">
        <div
          className={joinClassNames(
            "flex size-8 shrink-0 items-center justify-center rounded-lg",
            TINTS[tint],
          )}
        >
          <Icon className="size-4" />
        </div>
        <div>
          <h3 className="font-semibold">{title}</h3>
          {description && (
            <p className="text-sm text-muted-foreground">{description}</p>
          )}
        </div>
      </div>
      <div className="space-y-4">{children}</div>
    </section>
  );
}

function SettingRow({
  id,
  label,
  description,
  checked,
  onCheckedChange,
  disabled,
}: {
  id: string;
  label: ReactNode;
  description: string;
  checked: boolean;
  onCheckedChange: (checked: boolean) => void;
  disabled?: boolean;
}) {
  return (
    <div className="flex items-center justify-between gap-6">
      <div className="space-y-1">
        <Label htmlFor={id} className="flex items-center gap-1.5">
          {label}
        </Label>
        <p className="text-sm text-muted-foreground">{description}</p>
      </div>
      <Switch
        id={id}
        checked={checked}
        onCheckedChange={onCheckedChange}
        disabled={disabled}
      />
    </div>
  );
}

type Flag =
  "weekStartsOnMonday" | "focusOnTodayAtStartup" | "useMonochromeIcons";

/** A row whose switch is one flag of the settings. */
function FlagRow({
  flag,
  ...row
}: { flag: Flag } & Omit<
  Parameters<typeof SettingRow>[0],
  "checked" | "onCheckedChange"
>) {
  const { settings, updateSettings } = useSettings();
  return (
    <SettingRow
      {...row}
      checked={settings[flag]}
      onCheckedChange={(value) => updateSettings({ [flag]: value })}
    />
  );
}

const FIELDS: Array<{
  field: FieldName;
  id: string;
  label: string;
  emoji: string;
  description: string;
}> = [
  {
    field: "gratitude",
    id: "gratitude-field",
    label: "Gratitude",
    emoji: "🙏",
    description: "Daily gratitude reflections",
  },
  {
    field: "memory",
    id: "memory-field",
    label: "Memory",
    emoji: "💫",
    description: "Special moments and experiences",
  },
  {
    field: "accomplishments",
    id: "accomplishments-field",
    label: "Accomplishments",
    emoji: "🏆",
    description: "Daily wins and achievements",
  },
];

export function GeneralSettingsTab() {
  const { settings, updateSettings, updateFieldVisibility } = useSettings();
  const [autostart, setAutostart] = useState(false);
  const [loading, setLoading] = useState(true);

  useEffect(() => {
    let mounted = true;
    getAutostartEnabled()
      .then((enabled) => {
        if (mounted) setAutostart(enabled);
      })
      .catch((error: unknown) => {
        console.error("Failed to load autostart status:", error);
      })
      .finally(() => {
        if (mounted) setLoading(false);
      });
    return () => {
      mounted = false;
    };
  }, []);

  const changeAutostart = async (enabled: boolean) => {
    try {
      await setAutostartEnabled(enabled);
      setAutostart(enabled);
      toast(
        enabled
          ? {
              title: "Autostart enabled",
              description:
                "Tavrin will now start automatically when you log in",
            }
          : {
              title: "Autostart disabled",
              description: "Tavrin will no longer start automatically",
            },
      );
    } catch (error) {
      toast({
        variant: "destructive",
        title: "Failed to update autostart",
        description: errorMessage(error),
      });
    }
  };

  const monochrome = settings.useMonochromeIcons;

  return (
    <div className="space-y-6">
      <div>
        <h2 className="text-2xl font-semibold">General Settings</h2>
        <p className="text-sm text-muted-foreground">
          Configure your app preferences and behavior
        </p>
      </div>

      <Section icon={Rocket} tint="indigo" title="Startup & Background">
        <SettingRow
          id="autostart"
          label="Start at login"
          description="Launch Tavrin automatically when you log in. The app will run in the background so global shortcuts work."
          checked={autostart}
          onCheckedChange={(value) => void changeAutostart(value)}
          disabled={loading}
        />
      </Section>

      <Section icon={SlidersVertical} tint="blue" title="Calendar">
        <FlagRow
          id="week-start"
          flag="weekStartsOnMonday"
          label="Start week on Monday"
          description="Choose whether weeks start on Monday or Sunday"
        />
      </Section>

      <Section icon={Settings} tint="purple" title="App Behavior">
        <FlagRow
          id="focus-today"
          flag="focusOnTodayAtStartup"
          label="Focus on Today at startup"
          description="When enabled, the app will open directly to Today view in zen mode, ready for long-form writing"
        />
      </Section>

      <Section icon={Settings} tint="emerald" title="Appearance">
        <FlagRow
          id="monochrome-icons"
          flag="useMonochromeIcons"
          label="Use monochrome icons"
          description="Replace emojis with customizable monochrome icons"
        />
        {monochrome && (
          <div className="ml-4 space-y-3 border-l-2 pl-4">
            <div className="space-y-1">
              <p className="text-sm font-medium">Primary Color</p>
              <p className="text-sm text-muted-foreground">
                Choose a color for your icons and primary UI elements
              </p>
            </div>
            <ColorPicker
              selectedColor={settings.primaryColor}
              onColorChange={(color) => updateSettings({ primaryColor: color })}
            />
          </div>
        )}
      </Section>

      <Section
        icon={SlidersVertical}
        tint="orange"
        title="Journal Fields"
        description="Choose which fields to show in your journal entries. Hidden fields won't appear in forms or filters."
      >
        {FIELDS.map(({ field, id, label, emoji, description }) => (
          <SettingRow
            key={field}
            id={id}
            label={
              <>
                <span aria-hidden="true" className="flex">
                  <EmojiIcon
                    useMonochromeIcons={monochrome}
                    emoji={emoji}
                    size={14}
                    className={monochrome ? "text-primary" : undefined}
                  />
                </span>
                <span>{label}</span>
              </>
            }
            description={description}
            checked={settings.fieldVisibility[field]}
            onCheckedChange={(value) => updateFieldVisibility(field, value)}
          />
        ))}
      </Section>
    </div>
  );
}
