import { Loader2, Sparkles } from "lucide-react";
import { EmojiIcon } from "@/components/icons";
import { Button } from "@/components/ui/button";
import { Card } from "@/components/ui/card";
import { LiveMarkdownEditor } from "@/shared/markdown/LiveMarkdownEditor";

// "large" in the Today view, "small" in the calendar's entry editor.
const LOOKS = {
  large: {
    card: "relative p-6",
    header: "mb-4 flex items-center gap-2",
    iconSize: 24,
    buttonSize: "default",
    divider: false,
  },
  small: {
    card: "relative flex flex-1 flex-col p-4",
    header: "flex items-center gap-2",
    iconSize: 16,
    buttonSize: "sm",
    divider: true,
  },
} as const;

export interface JournalCardProps {
  size: keyof typeof LOOKS;
  useMonochromeIcons: boolean;
  editorId: string;
  rows: number;
  placeholder: string;
  value: string;
  onChange: (text: string) => void;
  /** Focusing the journal opens the zen writer on it. */
  onFocus: () => void;
  readOnly: boolean;
  /** The header's autofill button; none without it. */
  autofill?: { label: string; running: boolean; onClick: () => void };
  /** An AI action works on the journal: a spinner lies over the card. */
  busy?: boolean;
}

/** The card of a day's journal text, with its AI actions in the header. */
export function JournalCard({
  size,
  useMonochromeIcons: mono,
  editorId,
  rows,
  placeholder,
  value,
  onChange,
  onFocus,
  readOnly,
  autofill,
  busy = false,
}: JournalCardProps) {
  const look = LOOKS[size];
  return (
    <Card className={look.card}>
      <div className={look.header}>
        <EmojiIcon
          emoji="📔"
          useMonochromeIcons={mono}
          size={look.iconSize}
          className={mono ? "text-primary" : undefined}
        />
        {size === "large" ? (
          <h3 className="text-2xl">Journal</h3>
        ) : (
          <span className="font-medium">Journal</span>
        )}
        {autofill && (
          <Button
            variant="ghost"
            size={look.buttonSize}
            className="ml-auto"
            disabled={autofill.running}
            onClick={autofill.onClick}
          >
            {autofill.running ? (
              <Loader2 className="size-4 animate-spin" />
            ) : (
              <Sparkles className="size-4" />
            )}
            {autofill.label}
          </Button>
        )}
      </div>
      {look.divider && <div className="my-3 h-px bg-border" />}
      {busy && (
        // Clicks go through: the header's autofill may run beside a preset.
        <div className="pointer-events-none absolute inset-0 z-10 flex items-center justify-center">
          <Loader2
            aria-label="AI is working"
            className="size-12 animate-spin text-primary"
          />
        </div>
      )}
      <LiveMarkdownEditor
        id={editorId}
        rows={rows}
        placeholder={placeholder}
        value={value}
        onChange={onChange}
        onFocus={onFocus}
        readOnly={readOnly}
        className={busy ? "animate-pulse-slow opacity-60" : undefined}
      />
    </Card>
  );
}
