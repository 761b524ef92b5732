import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { installEditHistory } from "@/lib/editHistory";
import { loadMarkdown } from "@/shared/markdown/Markdown";
import { Root } from "./Root";

/** Draws the page into its root element. */
export function renderPage(): void {
  // The page's script runs as soon as it has come, which may be before the
  // rest of the page has been read.
  if (document.readyState === "loading") {
    document.addEventListener("DOMContentLoaded", renderPage, { once: true });
    return;
  }
  // Undo and redo act on the focused field's own typing, never on the web
  // view's history of the whole page.
  installEditHistory();
  performance.mark("views-run");
  createRoot(document.getElementById("root")!).render(
    <StrictMode>
      <Root />
    </StrictMode>,
  );
  // Fetched while React draws the first screen, so a journal on it is shown
  // as markup from the start rather than as written text for a moment.
  void loadMarkdown();
}
