import { BookOpen, Heart, Sparkles, Trophy } from "lucide-react";
import { joinClassNames } from "@/lib/utils";

export type IconField = "gratitude" | "memory" | "accomplishments" | "journal";

const ICONS = {
  gratitude: { emoji: "🙏", Line: Heart },
  memory: { emoji: "💫", Line: Sparkles },
  accomplishments: { emoji: "🏆", Line: Trophy },
  journal: { emoji: "📔", Line: BookOpen },
} as const;

/** A field's emoji, or its line icon when monochrome icons are on. */
export function FieldIcon({
  field,
  monochrome,
  size = 16,
  className,
}: {
  field: IconField;
  monochrome: boolean;
  size?: number;
  className?: string;
}) {
  const { emoji, Line } = ICONS[field];
  if (monochrome) {
    return <Line aria-hidden size={size} className={className} />;
  }
  return (
    <span
      aria-hidden
      className={joinClassNames("inline-block leading-none", className)}
      style={{ fontSize: size }}
    >
      {emoji}
    </span>
  );
}
