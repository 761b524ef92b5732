import { joinClassNames } from "@/lib/utils";
import { Markdown } from "./Markdown";

/** Read-only rendering of journal text. */
export function MarkdownView({
  content,
  className = "",
}: {
  content: string | null;
  className?: string;
}) {
  return (
    <div
      className={joinClassNames(
        "prose prose-sm max-w-none dark:prose-invert",
        className,
      )}
    >
      <Markdown text={content ?? ""} gfm />
    </div>
  );
}
