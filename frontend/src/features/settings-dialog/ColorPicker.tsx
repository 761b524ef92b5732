import { Check } from "lucide-react";
import { joinClassNames } from "@/lib/utils";

const PICKER_COLORS = [
  { name: "Blue", value: "blue", swatch: "#3b82f6" },
  { name: "Purple", value: "purple", swatch: "#a855f7" },
  { name: "Green", value: "green", swatch: "#22c55e" },
  { name: "Red", value: "red", swatch: "#ef4444" },
  { name: "Orange", value: "orange", swatch: "#f97316" },
  { name: "Yellow", value: "yellow", swatch: "#eab308" },
  { name: "Pink", value: "pink", swatch: "#ec4899" },
  { name: "Indigo", value: "indigo", swatch: "#6366f1" },
  { name: "Teal", value: "teal", swatch: "#14b8a6" },
  { name: "Cyan", value: "cyan", swatch: "#06b6d4" },
  { name: "Emerald", value: "emerald", swatch: "#10b981" },
  { name: "Rose", value: "rose", swatch: "#f43f5e" },
  { name: "Gold", value: "gold", swatch: "#D4AF37" },
] as const;

export interface ColorPickerProps {
  selectedColor: string;
  onColorChange: (color: string) => void;
}

export function ColorPicker({
  selectedColor,
  onColorChange,
}: ColorPickerProps) {
  return (
    <div className="grid w-fit grid-cols-4 gap-3">
      {PICKER_COLORS.map(({ name, value, swatch }) => {
        const selected = value === selectedColor;
        return (
          <button
            key={value}
            type="button"
            title={name}
            aria-label={name}
            aria-pressed={selected}
            onClick={() => onColorChange(value)}
            style={{ backgroundColor: swatch }}
            className={joinClassNames(
              "relative flex size-8 items-center justify-center rounded-full transition-transform hover:scale-110",
              selected &&
                "shadow-lg ring-2 ring-primary ring-offset-2 ring-offset-background",
            )}
          >
            {selected && <Check className="size-4 text-white" />}
          </button>
        );
      })}
    </div>
  );
}
