// Tree import mode on every GEDCOM file of the shared test data: each imports and exports, and
// the tree holds what the import counted.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { after, test } from "node:test";

const binary = process.env.KIVORA_BINARY;
const projectRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const testdata = process.env.KIVORA_TESTDATA || path.join(projectRoot, "../shared/testdata");
const gedcomFolder = path.join(testdata, "gedcom");
const present = existsSync(gedcomFolder);

function gedcomFiles(folder) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(folder, entry.name);
    if (entry.isDirectory()) return gedcomFiles(full);
    return /\.ged$/i.test(entry.name) ? [full] : [];
  });
}

const scratch = mkdtempSync(path.join(tmpdir(), "kivora-smoke-testdata-"));
after(() => rmSync(scratch, { recursive: true, force: true }));

test(
  "tree import mode takes every shared GEDCOM file",
  { skip: present ? false : `no test data at ${gedcomFolder}` },
  () => {
    const files = gedcomFiles(gedcomFolder).sort();
    assert.ok(files.length > 0);
    for (const file of files) {
      const tree = path.join(mkdtempSync(path.join(scratch, "t")), "tree.kvr");
      const options = { encoding: "utf8", timeout: 60000 };
      const result = spawnSync(binary, ["--smoke", tree, file], options);
      const name = path.relative(gedcomFolder, file);
      assert.equal(result.status, 0, `${name}: ${result.stderr}`);
      const report = JSON.parse(result.stdout);
      assert.equal(report.stats.persons, report.import.individuals, name);
      // Two family records of one couple make one couple.
      assert.ok(report.stats.relationships <= report.import.families, name);
      assert.equal(report.export_551.individuals, report.stats.persons, name);
    }
  },
);
