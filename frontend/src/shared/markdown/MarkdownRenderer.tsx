import type { ComponentProps, MouseEvent } from "react";
import ReactMarkdown, { type Components } from "react-markdown";
import rehypeRaw from "rehype-raw";
import rehypeSanitize, { defaultSchema } from "rehype-sanitize";
import remarkGfm from "remark-gfm";
import { applyHighlightMarks } from "./highlight";
import { openExternalLink } from "./links";

// GitHub's allow-list plus highlight marks. Style sheets and scripts go with
// their contents; every other unknown element keeps only its text.
const sanitizeSchema = {
  ...defaultSchema,
  tagNames: [...(defaultSchema.tagNames ?? []), "mark"],
  strip: [...(defaultSchema.strip ?? []), "style"],
};

function Link({
  href,
  children,
  node,
  ...props
}: ComponentProps<"a"> & { node?: unknown }) {
  void node;
  const follow = (event: MouseEvent<HTMLAnchorElement>) => {
    event.preventDefault();
    void openExternalLink(href);
  };
  const block = (event: MouseEvent<HTMLAnchorElement>) =>
    event.preventDefault();
  return (
    <a {...props} href={href} onClick={follow} onAuxClick={block}>
      {children}
    </a>
  );
}

const components: Components = { a: Link };

const rehypePlugins = [
  rehypeRaw,
  [rehypeSanitize, sanitizeSchema],
] as NonNullable<ComponentProps<typeof ReactMarkdown>["rehypePlugins"]>;
const gfmPlugins = [remarkGfm];
const noPlugins: [] = [];

/**
 * Journal text as markup: highlight marks applied, written HTML kept only as
 * far as the allow-list permits. `gfm` adds tables, task lists,
 * strikethrough, autolinks and footnotes.
 */
export function MarkdownRenderer({
  text,
  gfm,
}: {
  text: string;
  gfm: boolean;
}) {
  return (
    <ReactMarkdown
      remarkPlugins={gfm ? gfmPlugins : noPlugins}
      rehypePlugins={rehypePlugins}
      components={components}
    >
      {applyHighlightMarks(text)}
    </ReactMarkdown>
  );
}
