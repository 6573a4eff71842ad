#!/usr/bin/env node
// Builds generated/noto-serif-vfs.js, the serif report font, with Debian's python3-fonttools:
// the system's Python first, as another Python on the path may lack the package.
import { existsSync } from "node:fs";
import path from "node:path";
import { spawnSync } from "node:child_process";
import { fileURLToPath } from "node:url";

const uiDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const python = existsSync("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
const result = spawnSync(
  python,
  [
    path.join(uiDir, "scripts/noto-serif-font.py"),
    path.join(uiDir, "node_modules/@fontsource/noto-serif/files"),
    path.join(uiDir, "generated/noto-serif-vfs.js"),
  ],
  { stdio: "inherit" },
);
if (result.status !== 0) {
  console.error("report-fonts: could not build the serif report font (is python3-fonttools installed?)");
  process.exit(1);
}
