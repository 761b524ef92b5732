import "./app/startEarly";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./index.css";
import { Root } from "./app/Root";
import { installEditHistory } from "@/lib/editHistory";
import { loadMarkdown } from "@/shared/markdown/Markdown";

// Undo and redo act on the focused field's own typing, never on the web
// view's history of the whole page.
installEditHistory();
// Start-up's timeline (read by the shell when it traces start-up).
performance.mark("bundle-run");
createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Root />
  </StrictMode>,
);
// Fetched while React draws the first screen, so a journal on it is shown as
// markup from the start rather than as written text for a moment.
void loadMarkdown();
