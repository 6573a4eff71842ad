// `kivora --smoke …` as a user or CI runs it: each mode, its usage errors and its failures.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, test } from "node:test";

const binary = process.env.KIVORA_BINARY;
const scratch = mkdtempSync(path.join(tmpdir(), "kivora-smoke-e2e-"));
after(() => rmSync(scratch, { recursive: true, force: true }));

const USAGE =
  "usage: kivora --smoke self-test | kivora --smoke first-person | kivora --smoke " +
  "gedcom-exchange | kivora --smoke <tree.db> <file.ged>\n";

const freshFolder = () => mkdtempSync(path.join(scratch, "f"));

// Runs the program without a display, with its own temporary folder unless one is given.
function smoke(args, { tmp = freshFolder(), cwd = freshFolder() } = {}) {
  const env = { ...process.env, TMPDIR: tmp };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const options = { env, cwd, encoding: "utf8", timeout: 60000 };
  const result = spawnSync(binary, ["--smoke", ...args], options);
  return { ...result, tmp, cwd };
}

function lines(stdout) {
  assert.ok(stdout.endsWith("\n"), stdout);
  return stdout.slice(0, -1).split("\n").map((line) => JSON.parse(line));
}

// Every object's keys in ascending byte order, at every level.
function assertSortedKeys(value) {
  if (Array.isArray(value)) return value.forEach(assertSortedKeys);
  if (value === null || typeof value !== "object") return;
  const keys = Object.keys(value);
  assert.deepEqual(keys, [...keys].sort(), `keys out of order: ${keys}`);
  Object.values(value).forEach(assertSortedKeys);
}

test("self-test imports the embedded family, prints one line and leaves no folder", () => {
  for (const extra of [[], ["ignored", "too"]]) {
    const result = smoke(["self-test", ...extra]);
    assert.equal(result.status, 0, result.stderr);
    assert.equal(result.stderr, "");
    assert.equal(
      result.stdout,
      '{"import":{"errors":[],"families":3,"individuals":10,"media":0,"notes":1,"sources":0},' +
        '"stats":{"citations":0,"facts":18,"marriages":2,"master_sources":0,"media":0,"notes":1,' +
        '"persons":10,"places":1,"relationships":3,"tasks":0}}\n',
    );
    assert.deepEqual(readdirSync(result.tmp), []);
  }
});

test("first-person adds, reopens, undoes and redoes with two reports and a clean exit", () => {
  const result = smoke(["first-person", "ignored"]);
  assert.equal(result.status, 0, result.stderr);
  assert.equal(result.stderr, "");
  const reports = lines(result.stdout);
  assert.equal(reports.length, 2);
  reports.forEach(assertSortedKeys);
  const [created, redone] = reports;
  assert.deepEqual(created.empty_tree, { persons: 0 });
  assert.deepEqual(created.undo_depth, [1, 0]);
  assert.equal(created.created.display_name, "Mira Vale");
  assert.equal(created.created.sex, "Female");
  assert.equal(created.created.facts, 2);
  assert.equal(created.created.notes, 1);
  assert.equal(created.created.relationships, 0);
  assert.deepEqual(created.reopened, {
    birth: created.created.birth,
    children: 0,
    death: created.created.death,
    facts: 2,
    list_rows: 1,
    notes: 1,
    parents: 0,
    spouses: 0,
  });
  assert.notEqual(created.created.birth, null);
  assert.equal(redone.undo.persons_after_undo, 0);
  assert.equal(redone.undo.kind, redone.redo.kind);
  assert.equal(redone.redo.restored, "Mira Vale");
  assert.equal(redone.redo.birth, created.created.birth);
  assert.deepEqual(readdirSync(result.tmp), []);
});

test("gedcom-exchange migrates, re-exports and previews with agreeing counts", () => {
  const result = smoke(["gedcom-exchange"]);
  assert.equal(result.status, 0, result.stderr);
  assert.equal(result.stderr, "");
  const [report] = lines(result.stdout);
  assertSortedKeys(report);
  assert.deepEqual(Object.keys(report), [
    "export",
    "import",
    "preview_records",
    "reimport_preview",
    "stats",
  ]);
  assert.equal(report.reimport_preview.individuals, report.stats.persons);
  assert.equal(report.reimport_preview.families, report.stats.relationships);
  assert.equal(report.preview_records.individuals, report.stats.persons);
  assert.deepEqual(report.export, { families: 3, individuals: 10 });
  assert.match(report.import, /10 individuals/);
  assert.deepEqual(readdirSync(result.tmp), []);
});

test("usage errors exit with 2, print nothing on stdout and create no tree", () => {
  const cases = [
    [[], USAGE],
    [["tree.kvr"], "smoke: missing gedcom path\n"],
    [["tree.kvr", ""], "smoke: missing gedcom path\n"],
    // Mode words are case-sensitive: this is a tree path.
    [["Self-Test"], "smoke: missing gedcom path\n"],
  ];
  for (const [args, stderr] of cases) {
    const result = smoke(args);
    assert.equal(result.stderr, stderr, JSON.stringify(args));
    assert.equal(result.status, 2);
    assert.equal(result.stdout, "");
    assert.deepEqual(readdirSync(result.cwd), []);
    assert.deepEqual(readdirSync(result.tmp), []);
  }
});

test("a tree path that is not UTF-8 is refused before anything is created", () => {
  const cwd = freshFolder();
  // Node hands arguments over as UTF-8, so the shell writes the byte.
  const result = spawnSync(
    "sh",
    ["-c", `exec "$0" --smoke "$(printf 'tr\\377ee.kvr')" in.ged`, binary],
    { cwd, encoding: "utf8" },
  );
  assert.equal(result.stderr, "smoke: path is not valid UTF-8: tr\uFFFDee.kvr\n");
  assert.equal(result.status, 2);
  assert.deepEqual(readdirSync(cwd), []);
});

test("an unusable temporary folder fails the step that needs it", () => {
  const file = path.join(freshFolder(), "not-a-folder");
  writeFileSync(file, "x");
  const cases = [
    ["self-test", /^smoke: cannot write fixture: Not a directory\n$/],
    ["gedcom-exchange", /^smoke: cannot create temp dir: Not a directory\n$/],
    // first-person ignores the folder's creation and meets it when it creates the tree.
    ["first-person", /^smoke: create_kvr failed: cannot create '.*first-person\.kvr'.*\n$/],
  ];
  for (const [mode, stderr] of cases) {
    const result = smoke([mode], { tmp: file });
    assert.match(result.stderr, stderr);
    assert.equal(result.status, 1);
    assert.equal(result.stdout, "");
  }
  assert.equal(readFileSync(file, "utf8"), "x");
});

test("tree import mode reports both failures when T is no tree, and leaves the file alone", () => {
  const cwd = freshFolder();
  writeFileSync(path.join(cwd, "notes.txt"), "not a tree\n");
  const gedcom = path.join(cwd, "in.ged");
  writeFileSync(gedcom, "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n0 TRLR\n");
  const result = smoke(["notes.txt", gedcom], { cwd });
  assert.match(
    result.stderr,
    /^smoke: open notes\.txt failed: cannot create 'notes\.txt'.* \/ .+\n$/,
  );
  assert.equal(result.status, 1);
  assert.equal(result.stdout, "");
  assert.equal(readFileSync(path.join(cwd, "notes.txt"), "utf8"), "not a tree\n");
  assert.deepEqual(readdirSync(cwd).sort(), ["in.ged", "notes.txt"]);
});

test("tree import mode keeps its tree and exports, and a second run never replaces them", () => {
  const cwd = freshFolder();
  const gedcom = path.join(cwd, "family.ged");
  writeFileSync(
    gedcom,
    "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ada /Lind/\n1 FAMS @F1@\n" +
      "0 @I2@ INDI\n1 NAME Bo /Lind/\n1 FAMS @F1@\n0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n0 TRLR\n",
  );
  const tree = path.join(cwd, "smoke.kvr");
  const first = smoke([tree, gedcom], { cwd });
  assert.equal(first.status, 0, first.stderr);
  assert.equal(first.stderr, "");
  const [report] = lines(first.stdout);
  assertSortedKeys(report);
  const exports = { families: 1, individuals: 2 };
  assert.deepEqual(report.export_551, { ...exports, path: `${tree}.export-5.5.1.ged` });
  assert.deepEqual(report.export_70, { ...exports, path: `${tree}.export-7.ged` });
  assert.equal(report.import.individuals, 2);
  assert.equal(report.stats.persons, 2);
  assert.match(readFileSync(`${tree}.export-7.ged`, "utf8"), /2 VERS 7\.0/);
  const exported = readFileSync(`${tree}.export-5.5.1.ged`);

  // The exports already there stop the second run before it imports anything; the first
  // taken name is told.
  const second = smoke([tree, gedcom], { cwd });
  assert.equal(
    second.stderr,
    `smoke: cannot create ${tree}.export-5.5.1.ged: a file with that name ` +
      "already exists; choose a new path; nothing was imported\n",
  );
  assert.equal(second.status, 1);
  assert.equal(second.stdout, "");
  assert.deepEqual(readFileSync(`${tree}.export-5.5.1.ged`), exported);
  assert.ok(existsSync(tree));
});
