import { lazyPart } from "@/lib/lazyPart";

// The renderer and its parsers are a third of the page's script, so they come
// as a chunk of their own that the first screen need not wait for: fetched
// as soon as the page is drawn (loadMarkdown), or when first needed. Until it
// is here the text shows as written.

const Renderer = lazyPart(
  "the markdown renderer",
  () => import("./MarkdownRenderer").then((m) => m.MarkdownRenderer),
  (props) => <p className="whitespace-pre-wrap">{props.text}</p>,
);

/** Loads the renderer once; null (and a later call tries again) on failure. */
export const loadMarkdown = Renderer.load;

/**
 * Journal text as markup: highlight marks applied, written HTML kept only as
 * far as the allow-list permits. `gfm` adds tables, task lists,
 * strikethrough, autolinks and footnotes.
 */
export function Markdown(props: { text: string; gfm: boolean }) {
  return <Renderer {...props} />;
}
