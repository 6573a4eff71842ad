// The import rule of the page's source: each folder of src/ is a layer and imports only the
// layers below it, a view never imports another view, and no import circle. src/README.md
// describes the layers; a folder directly under src/ that is not one of them is a view.
import { readdirSync, statSync } from "node:fs";
import tsParser from "@typescript-eslint/parser";
import importPlugin from "eslint-plugin-import";

const SRC = "./src";

// From the top down; the views sit between the shell and the record editors.
const ABOVE_VIEWS = ["app", "shell"];
const BELOW_VIEWS = ["records", "citations", "sources", "controls", "format", "prefs", "backend"];
// Folders that share the layer of another: the citation views open the source dialogs, and the
// Sources workspace uses the citation views.
const SAME_LAYER = { sources: "citations" };
const TEST_SUPPORT = "testing";

const VIEWS = readdirSync(SRC).filter(
  (name) =>
    statSync(`${SRC}/${name}`).isDirectory() && ![...ABOVE_VIEWS, ...BELOW_VIEWS, TEST_SUPPORT].includes(name),
);

const folder = (name) => `${SRC}/${name}`;

// Every layer may not import the layers above it.
function layerZones() {
  const order = [...ABOVE_VIEWS, ...VIEWS, ...BELOW_VIEWS];
  const rank = (name) => (VIEWS.includes(name) ? ABOVE_VIEWS.length : order.indexOf(SAME_LAYER[name] ?? name));
  const zones = [];
  for (const target of order) {
    const upward = order.filter((other) => other !== target && (rank(other) < rank(target) || (VIEWS.includes(target) && VIEWS.includes(other))));
    if (upward.length === 0) continue;
    zones.push({
      target: folder(target),
      from: upward.map(folder),
      message: VIEWS.includes(target)
        ? "A view imports only the record editors, controls, format, prefs and backend; the shell hands it anything else."
        : `${target}/ may import only the layers below it (see src/README.md).`,
    });
  }
  return zones;
}

export default [
  { ignores: ["dist/**", "generated/**", "node_modules/**"] },
  {
    files: ["src/**/*.{ts,tsx}"],
    languageOptions: { parser: tsParser, parserOptions: { ecmaFeatures: { jsx: true } } },
    plugins: { import: importPlugin },
    settings: {
      "import/resolver": { node: { extensions: [".ts", ".tsx", ".js", ".mjs", ".css"] } },
      "import/extensions": [".ts", ".tsx"],
      "import/ignore": ["node_modules", "\\.css$"],
    },
    rules: {
      "import/no-restricted-paths": ["error", { zones: layerZones() }],
      "import/no-cycle": ["error", { ignoreExternal: true }],
    },
  },
  // The test helpers serve the tests only.
  {
    files: ["src/**/*.{ts,tsx}"],
    ignores: ["src/**/*.test.{ts,tsx}", "src/**/*.bench.{ts,tsx}", `src/${TEST_SUPPORT}/**`],
    rules: {
      "import/no-restricted-paths": [
        "error",
        {
          zones: [
            ...layerZones(),
            { target: SRC, from: folder(TEST_SUPPORT), message: "The test helpers serve the tests only." },
          ],
        },
      ],
    },
  },
];
