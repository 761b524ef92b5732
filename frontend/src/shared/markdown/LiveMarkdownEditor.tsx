import { useLayoutEffect, useRef, useState } from "react";
import { joinClassNames } from "@/lib/utils";
import { Markdown } from "./Markdown";

const LINE_HEIGHT_PX = 24;

export interface LiveMarkdownEditorProps {
  value: string;
  onChange: (value: string) => void;
  onFocus?: () => void;
  placeholder: string;
  id: string;
  rows: number;
  className?: string;
  readOnly?: boolean;
}

/**
 * A plain text box over a live rendering of its own text: unfocused, the
 * text is transparent and the rendering shows through; focused, the raw text
 * is drawn over it.
 */
export function LiveMarkdownEditor({
  value,
  onChange,
  onFocus,
  placeholder,
  id,
  rows,
  className,
  readOnly = false,
}: LiveMarkdownEditorProps) {
  const [focused, setFocused] = useState(false);
  const textarea = useRef<HTMLTextAreaElement>(null);
  const minHeight = rows * LINE_HEIGHT_PX;

  useLayoutEffect(() => {
    const box = textarea.current;
    if (!box) return;
    box.style.height = "auto";
    box.style.height = `${Math.max(box.scrollHeight, minHeight)}px`;
  }, [value, minHeight]);

  return (
    <div className={className}>
      <div className="relative rounded-md border">
        <style>{`#${id}-preview mark { background: transparent !important; color: hsl(var(--primary)) !important; font-weight: 500 !important; }`}</style>
        <div
          id={`${id}-preview`}
          aria-hidden
          className="prose prose-sm pointer-events-none absolute inset-0 max-w-none overflow-auto p-3 dark:prose-invert prose-headings:my-1 prose-p:my-1 prose-ul:my-1 prose-ol:my-1 prose-li:my-0"
        >
          {value.trim() ? (
            <Markdown text={value} gfm={false} />
          ) : (
            <p className="italic text-muted-foreground">{placeholder}</p>
          )}
        </div>
        <textarea
          ref={textarea}
          id={id}
          value={value}
          readOnly={readOnly}
          aria-label={placeholder}
          onChange={(event) => onChange(event.target.value)}
          onFocus={() => {
            setFocused(true);
            onFocus?.();
          }}
          onBlur={() => setFocused(false)}
          style={{ minHeight, lineHeight: 1.5 }}
          className={joinClassNames(
            "relative block w-full resize-none rounded-md border-0 bg-transparent p-3 font-mono text-sm transition-colors duration-200 focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-offset-2",
            focused ? "text-foreground/70" : "text-transparent",
          )}
        />
      </div>
      <p className="mt-1 text-xs text-muted-foreground">
        Live markdown preview • Supports **bold**, *italic*, ::highlight::,
        [links](url), `code`, # headers, - lists
      </p>
    </div>
  );
}
