import { useEffect, useState } from "react";
import type { MarkdownRenderer } from "./MarkdownRenderer";

// The renderer and its parsers are a third of the page's script, so they come
// as a chunk of their own that the page's first command need not wait for:
// fetched as soon as the page's script has run (loadMarkdown), or when first
// needed. Until it is here the text shows as written.

type Renderer = typeof MarkdownRenderer;

let renderer: Renderer | null = null;
let loading: Promise<Renderer | null> | null = null;

/** Loads the renderer once; null (and a later call tries again) on failure. */
export function loadMarkdown(): Promise<Renderer | null> {
  loading ??= import("./MarkdownRenderer").then(
    (module) => (renderer = module.MarkdownRenderer),
    (error: unknown) => {
      console.error("Failed to load the markdown renderer:", error);
      loading = null;
      return null;
    },
  );
  return loading;
}

/**
 * Journal text as markup: highlight marks applied, written HTML kept only as
 * far as the allow-list permits. `gfm` adds tables, task lists,
 * strikethrough, autolinks and footnotes.
 */
export function Markdown(props: { text: string; gfm: boolean }) {
  const [Render, setRender] = useState(() => renderer);
  useEffect(() => {
    if (Render) return;
    let mounted = true;
    void loadMarkdown().then((loaded) => {
      if (mounted && loaded) setRender(() => loaded);
    });
    return () => {
      mounted = false;
    };
  }, [Render]);
  if (!Render) return <p className="whitespace-pre-wrap">{props.text}</p>;
  return <Render {...props} />;
}
