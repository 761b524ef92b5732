import { EmojiIcon } from "@/components/icons";
import { Card } from "@/components/ui/card";
import { Textarea } from "@/components/ui/textarea";
import type { ShortField } from "@/shared/ai/actions";

/** The Today view's short fields, in the order they are shown. */
export const FIELDS: Array<{
  field: ShortField;
  emoji: string;
  title: string;
  placeholder: string;
}> = [
  {
    field: "gratitude",
    emoji: "🙏",
    title: "Gratitude",
    placeholder: "What are you grateful for today?",
  },
  {
    field: "memory",
    emoji: "💫",
    title: "Memory",
    placeholder: "What's a meaningful memory from today?",
  },
  {
    field: "accomplishments",
    emoji: "🏆",
    title: "Accomplishments",
    placeholder: "What did you accomplish today?",
  },
];

export interface FieldCardProps {
  field: ShortField;
  emoji: string;
  title: string;
  placeholder: string;
  value: string;
  onChange: (text: string) => void;
  readOnly: boolean;
  useMonochromeIcons: boolean;
}

/** One short field of the day, with a badge once it holds text. */
export function FieldCard({
  field,
  emoji,
  title,
  placeholder,
  value,
  onChange,
  readOnly,
  useMonochromeIcons,
}: FieldCardProps) {
  return (
    <Card className="p-4">
      <div className="flex items-center gap-2">
        <EmojiIcon
          emoji={emoji}
          useMonochromeIcons={useMonochromeIcons}
          size={20}
        />
        <h3 className="text-lg">{title}</h3>
        {value.trim() !== "" && (
          <span
            aria-label={`${title} filled`}
            className="ml-auto flex size-6 shrink-0 items-center justify-center rounded-full bg-primary text-xs text-primary-foreground"
          >
            ✓
          </span>
        )}
      </div>
      <div className="my-3 h-px bg-border" />
      <Textarea
        id={field}
        aria-label={title}
        placeholder={placeholder}
        value={value}
        readOnly={readOnly}
        onChange={(event) => onChange(event.target.value)}
        className="min-h-[120px] resize-none border-0 p-0 shadow-none focus:shadow-none focus:ring-0 focus-visible:shadow-none"
      />
    </Card>
  );
}
