import { type ReactNode, useEffect, useRef, useState } from "react";
import { Card } from "@/components/ui/card";
import { Textarea } from "@/components/ui/textarea";

export interface ExpandableFieldCardProps {
  icon: ReactNode;
  label: string;
  value: string;
  placeholder: string;
  onChange: (value: string) => void;
  onBlur?: () => void;
  readOnly?: boolean;
}

/** A card editing one short field; it folds away while the field is empty. */
export function ExpandableFieldCard({
  icon,
  label,
  value,
  placeholder,
  onChange,
  onBlur,
  readOnly = false,
}: ExpandableFieldCardProps) {
  const filled = value.trim() !== "";
  const [opened, setOpened] = useState(filled);
  const [focused, setFocused] = useState(false);
  const textarea = useRef<HTMLTextAreaElement>(null);
  // Text arriving from elsewhere (autofill, another day) opens the card too.
  const expanded = opened || focused || filled;

  useEffect(() => {
    if (!expanded || filled) return;
    const timer = setTimeout(() => textarea.current?.focus(), 100);
    return () => clearTimeout(timer);
  }, [expanded, filled]);

  // One row that grows with its content.
  useEffect(() => {
    const box = textarea.current;
    if (!box) return;
    box.style.height = "auto";
    box.style.height = `${box.scrollHeight}px`;
  }, [value, expanded]);

  return (
    <Card
      className={expanded ? "p-3" : "cursor-pointer p-3"}
      onClick={expanded ? undefined : () => setOpened(true)}
    >
      <div className="flex items-center gap-2" onClick={() => setOpened(true)}>
        {icon}
        <span className="text-sm font-medium text-muted-foreground">
          {label}
        </span>
        <span className="ml-auto">
          {filled ? (
            <span
              aria-label={`${label} filled`}
              className="flex size-5 items-center justify-center rounded-full bg-primary text-xs text-primary-foreground"
            >
              ✓
            </span>
          ) : (
            !expanded && (
              <span className="text-lg font-light text-muted-foreground">
                +
              </span>
            )
          )}
        </span>
      </div>
      {expanded && (
        <>
          <div className="my-2 h-px bg-border" />
          <Textarea
            ref={textarea}
            rows={1}
            value={value}
            readOnly={readOnly}
            aria-label={label}
            placeholder={placeholder}
            onChange={(event) => onChange(event.target.value)}
            onFocus={() => {
              setFocused(true);
              setOpened(true);
            }}
            onBlur={() => {
              setFocused(false);
              if (value.trim() === "") setOpened(false);
              onBlur?.();
            }}
            className="min-h-0 resize-none overflow-hidden border-0 p-0 text-sm shadow-none focus:shadow-none focus:ring-0 focus-visible:shadow-none"
          />
        </>
      )}
    </Card>
  );
}
