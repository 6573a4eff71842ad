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

test("without a display the program says so on one line and exits with 101", () => {
  const result = run([]);
  assert.equal(result.status, 101);
  assert.equal(result.stderr.trim().split("\n").length, 1);
  assert.match(result.stderr, /display/);
});
