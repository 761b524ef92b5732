import { readdirSync } from "node:fs";
import js from "@eslint/js";
import globals from "globals";
import reactHooks from "eslint-plugin-react-hooks";
import tseslint from "typescript-eslint";
import prettier from "eslint-config-prettier";

// The page's folders, lowest first; a folder imports only from those below it.
// lib/ alone talks to the shell's bridge, and a feature never imports another
// feature: what several features use belongs in shared/.
const LAYERS = ["lib", "components", "shared", "features", "app"];
const subfolders = (path) =>
  readdirSync(new URL(path, import.meta.url), { withFileTypes: true })
    .filter((entry) => entry.isDirectory())
    .map((entry) => entry.name);
const FEATURES = subfolders("./src/features");

// shared/'s areas by floor, lowest first: an area imports only from the
// floors below its own, so two areas never import each other. Settings hold
// the defaults that ai/ and sync/ read.
const SHARED_FLOORS = [
  ["settings", "markdown", "theme", "auth", "todos"],
  ["journal", "ai", "sync"],
  ["zen"],
];
const SHARED = subfolders("./src/shared");
for (const area of SHARED) {
  if (!SHARED_FLOORS.flat().includes(area)) {
    throw new Error(`shared/${area} has no floor in SHARED_FLOORS`);
  }
}

const TESTS = "**/*.test.{ts,tsx}";

// The other shared areas on the floor of `area` or above it.
function sharedAreasNotBelow(area) {
  const floor = SHARED_FLOORS.findIndex((areas) => areas.includes(area));
  return SHARED_FLOORS.slice(floor)
    .flat()
    .filter((name) => name !== area);
}

function boundaries(layer, { feature, area, test = false } = {}) {
  const patterns = [
    {
      // Other folders go by their @/ name, so that these rules see them.
      regex: "^\\.\\./(?!(\\.\\./)*config/)",
      message: "Import from another folder through its @/ path.",
    },
  ];
  if (layer !== "lib") {
    patterns.push({
      group: ["@/lib/bridge"],
      message:
        "Only lib/ talks to the bridge: call a command of @/lib/commands.",
    });
  }
  const higher = LAYERS.slice(LAYERS.indexOf(layer) + 1);
  if (higher.length > 0) {
    patterns.push({
      group: higher.map((name) => `@/${name}/**`),
      message: `${layer}/ imports only from the folders below it (${LAYERS.join(" → ")}).`,
    });
  }
  if (feature) {
    patterns.push({
      group: ["@/features/**", `!@/features/${feature}/**`],
      message:
        "A feature does not import another feature: move what both use to shared/.",
    });
  }
  const notBelow = area ? sharedAreasNotBelow(area) : [];
  if (notBelow.length > 0) {
    patterns.push({
      group: notBelow.map((name) => `@/shared/${name}/**`),
      message: `shared/${area} imports only from the shared areas on the floors below its own (${SHARED_FLOORS.map((areas) => areas.join(", ")).join(" → ")}).`,
    });
  }
  if (!test) {
    patterns.push({
      group: ["@/test/**"],
      message: "Test helpers are for tests.",
    });
  }
  return { "no-restricted-imports": ["error", { patterns }] };
}

// One pair of entries per folder: its code, and its tests, which may also use
// the helpers of src/test/.
function layerConfigs() {
  const folders = [
    ...LAYERS.filter((name) => name !== "features").map((layer) => ({
      path: `src/${layer}`,
      layer,
    })),
    // After shared/'s own entry, so that an area's floor rule wins there.
    ...SHARED.map((area) => ({
      path: `src/shared/${area}`,
      layer: "shared",
      area,
    })),
    ...FEATURES.map((feature) => ({
      path: `src/features/${feature}`,
      layer: "features",
      feature,
    })),
  ];
  return [
    ...folders.flatMap(({ path, layer, feature, area }) => [
      {
        files: [`${path}/**/*.{ts,tsx}`],
        ignores: [TESTS],
        rules: boundaries(layer, { feature, area }),
      },
      {
        files: [`${path}/${TESTS}`],
        rules: boundaries(layer, { feature, area, test: true }),
      },
    ]),
    // The entry point composes the page, as app/ does.
    { files: ["src/main.tsx"], rules: boundaries("app") },
  ];
}

export default tseslint.config(
  { ignores: ["dist", "**/node_modules", "test-results"] },
  {
    files: ["**/*.{ts,tsx,js,mjs}"],
    extends: [js.configs.recommended, ...tseslint.configs.recommended],
    languageOptions: { ecmaVersion: 2022, globals: globals.browser },
  },
  {
    files: ["src/**/*.{ts,tsx}"],
    plugins: { "react-hooks": reactHooks },
    rules: reactHooks.configs.recommended.rules,
  },
  ...layerConfigs(),
  {
    files: [
      "*.config.{ts,js}",
      "e2e/**/*.{ts,js,mjs}",
      "scripts/**/*.{ts,js,mjs}",
    ],
    languageOptions: { globals: globals.node },
  },
  prettier,
);
