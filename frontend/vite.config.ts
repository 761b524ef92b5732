/// <reference types="vitest/config" />
import { defineConfig, type Plugin } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { fileURLToPath } from "node:url";

const TIME_ZONES = [
  "UTC",
  "America/Los_Angeles",
  "Pacific/Kiritimati",
  "America/Santiago",
  "Australia/Lord_Howe",
];

// The shell embeds the page, its script module with the chunks that one
// imports later, and one style sheet; anything else in the output would never
// be served, so fail the build instead.
function embeddableBundle(): Plugin {
  return {
    name: "tavrin-embeddable-bundle",
    apply: "build",
    writeBundle(_options, bundle) {
      const files = Object.values(bundle);
      const entries = files.filter((f) => f.type === "chunk" && f.isEntry);
      const sheets = files.filter((f) => f.fileName.endsWith(".css"));
      const others = files.filter(
        (f) =>
          !f.fileName.endsWith(".js") &&
          !f.fileName.endsWith(".css") &&
          f.fileName !== "index.html",
      );
      if (entries.length !== 1 || sheets.length !== 1 || others.length > 0) {
        this.error(
          `expected one entry script and one style sheet, got: ${files.map((f) => f.fileName).join(", ")}`,
        );
      }
      for (const f of files) {
        const text = f.type === "chunk" ? f.code : String(f.source);
        if (/data:image\//.test(text)) {
          this.error(`${f.fileName} inlines a data: image`);
        }
      }
    },
  };
}

// The page's script sends the first command, which need not wait for the
// style sheet: a module script without `async` runs only once the sheet has
// loaded. Nothing is drawn before the sheet has come either way.
function scriptBeforeStyles(): Plugin {
  return {
    name: "tavrin-script-before-styles",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      handler(html) {
        const marked = html.replace(
          '<script type="module" crossorigin',
          '<script type="module" async crossorigin',
        );
        if (marked === html) throw new Error("index.html has no module script");
        return marked;
      },
    },
  };
}

export default defineConfig({
  plugins: [react(), tailwindcss(), embeddableBundle(), scriptBeforeStyles()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsDir: "assets",
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    // One style sheet for the whole page, also for the parts that come later.
    cssCodeSplit: false,
  },
  resolve: {
    alias: { "@": fileURLToPath(new URL("./src", import.meta.url)) },
  },
  test: {
    projects: [
      {
        extends: true as const,
        test: {
          name: "unit",
          environment: "jsdom",
          include: ["src/**/*.test.{ts,tsx}"],
          exclude: ["src/**/*.tz.test.ts"],
          setupFiles: ["src/test/setup.ts"],
          // Screens driven through whole dialogs can take seconds on a busy machine.
          testTimeout: 20_000,
        },
      },
      // Calendar arithmetic must hold in every zone: west and far east of UTC,
      // and where clocks jump at midnight or by half an hour.
      ...TIME_ZONES.map((tz) => ({
        extends: true as const,
        test: {
          name: `tz ${tz}`,
          environment: "node",
          include: ["src/**/*.tz.test.ts"],
          env: { TZ: tz },
        },
      })),
    ],
  },
});
