/// <reference types="vitest/config" />
import { defineConfig, type Plugin } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

// The shell embeds exactly the page, one script module and one style sheet;
// anything else in the output would never be served, so fail the build instead.
function singleBundle(): Plugin {
  return {
    name: "tavrin-single-bundle",
    apply: "build",
    writeBundle(_options, bundle) {
      const files = Object.values(bundle);
      const scripts = files.filter((f) => f.fileName.endsWith(".js"));
      const sheets = files.filter((f) => f.fileName.endsWith(".css"));
      const others = files.filter(
        (f) =>
          !f.fileName.endsWith(".js") &&
          !f.fileName.endsWith(".css") &&
          f.fileName !== "index.html",
      );
      if (scripts.length !== 1 || sheets.length !== 1 || others.length > 0) {
        this.error(
          `expected one script and one style sheet, got: ${files.map((f) => f.fileName).join(", ")}`,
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

export default defineConfig({
  plugins: [react(), tailwindcss(), singleBundle()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsDir: "assets",
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    rolldownOptions: {
      output: { codeSplitting: false },
    },
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    setupFiles: ["src/test/setup.ts"],
  },
});
