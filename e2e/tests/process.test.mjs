// The process entry as a user meets it on the command line.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { test } from "node:test";

const binary = process.env.KIVORA_BINARY;

function run(args, env = {}) {
  const clean = { ...process.env, ...env };
  delete clean.DISPLAY;
  delete clean.WAYLAND_DISPLAY;
  return spawnSync(binary, args, { env: clean, encoding: "utf8", timeout: 30000 });
}

test("--smoke alone shows the usage and exits with 2", () => {
  const result = run(["--smoke"]);
  assert.equal(result.status, 2);
  assert.match(result.stderr, /^usage: kivora --smoke self-test \| .*<file\.ged>\n$/);
});

test("--smoke self-test imports the embedded family and reports its counts on one line", () => {
  const result = run(["--smoke", "self-test"]);
  assert.equal(result.status, 0, result.stderr);
  assert.equal(result.stderr, "");
  assert.equal(
    result.stdout,
    '{"import":{"errors":[],"families":3,"individuals":10,"media":0,"notes":1,"sources":0},' +
      '"stats":{"citations":0,"facts":18,"marriages":2,"master_sources":0,"media":0,"notes":1,' +
      '"persons":10,"places":1,"relationships":3,"tasks":0}}\n',
  );
});

test("without a display the program says so on one line and exits with 101", () => {
  const result = run([]);
  assert.equal(result.status, 101);
  assert.equal(result.stderr.trim().split("\n").length, 1);
  assert.match(result.stderr, /display/);
});
