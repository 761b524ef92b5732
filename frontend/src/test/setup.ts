import "@testing-library/jest-dom/vitest";
import { cleanup } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach } from "vitest";
import { loadAllParts } from "@/lib/lazyPart";
import { loadMarkdown } from "@/shared/markdown/Markdown";

// The page fetches the markdown renderer after its first screen, and its other
// views and dialogs when first shown; tests draw them at once, as the page
// does once they have come.
beforeAll(async () => {
  await loadMarkdown();
  await loadAllParts();
});

// jsdom has no matchMedia; the page reads the system appearance through it.
// Tests that care replace it; the default is a light system.
beforeEach(() => {
  window.matchMedia = (query: string) =>
    ({
      matches: false,
      media: query,
      onchange: null,
      addEventListener: () => {},
      removeEventListener: () => {},
      addListener: () => {},
      removeListener: () => {},
      dispatchEvent: () => false,
    }) as MediaQueryList;
});

afterEach(() => {
  cleanup();
  localStorage.clear();
  delete window.webkit;
  document.documentElement.className = "";
  document.documentElement.removeAttribute("style");
});
