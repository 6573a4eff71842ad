// The Plan home page of royal92 (some three thousand people): Ctrl+1 shows its counts and the
// tree's file, and Back up now writes an automatic backup and says where.
import assert from "node:assert/strict";
import { existsSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { test } from "node:test";
import { importedTree, invokeValue, pressButton, pressOnDisplay, screenshot, showWorkspace, treeShown, until, useAppOn } from "../support.mjs";

const projectRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const testdata = process.env.KIVORA_TESTDATA || path.join(projectRoot, "../shared/testdata");
const royal92 = path.join(testdata, "gedcom", "misc", "royal92.ged");

if (!existsSync(royal92)) {
  test("the Plan home page of royal92", { skip: `no test data at ${royal92}` }, () => {});
} else {
  const home = mkdtempSync(path.join(tmpdir(), "kivora-plan-home-"));
  const tree = path.join(home, "Royal.kvr");
  // The imported tree is the newest recent one, so the program reopens it as it starts.
  const app = useAppOn(home, () => importedTree({ home, tree, gedcom: royal92 }), { ready: (app) => treeShown(app, "Royal") });

  const page = (driver) =>
    driver.executeScript(`
      const home = document.querySelector(".plan-home");
      if (!home) return null;
      const facts = Object.fromEntries([...home.querySelectorAll(".plan-facts dt")].map((dt) => [dt.textContent, dt.nextElementSibling.textContent]));
      return { lead: home.querySelector(".plan-lead")?.textContent ?? "", facts, backups: home.querySelector("section[aria-label=Backups]").textContent };`);

  test("Ctrl+1 shows the tree's counts and file; Back up now says where it wrote", async () => {
    const { driver } = app;
    await showWorkspace(app, "plan", "ctrl+1");
    const { stats } = await invokeValue(driver, "tree_info", {});
    const counts = await driver.executeScript(
      "const f = new Intl.NumberFormat(undefined, { useGrouping: true }); return [f.format(arguments[0]), f.format(arguments[1])];",
      stats.persons,
      stats.facts,
    );
    const shown = await until(async () => {
      const now = await page(driver);
      return now?.facts.Created !== undefined && now.facts.Created !== "—" && /automatic backup/.test(now.backups) && now;
    }, "the Plan home page with its file facts and backups");
    assert.ok(shown.lead.startsWith(`${counts[0]} people, `), `${shown.lead} ${counts}`);
    assert.ok(shown.lead.includes(` and ${counts[1]} facts, with `), `${shown.lead} ${counts}`);
    assert.equal(shown.facts.File, tree);
    assert.match(shown.facts.Saved, / · \d+(\.\d)? (KB|MB)$/);

    await pressButton(driver, "section[aria-label=Backups] button", "Back up now");
    const done = await until(async () => {
      const text = (await page(driver))?.backups ?? "";
      return /Backed up to \S+\.kvrb/.test(text) && /Show backups/.test(text) && text;
    }, "Backed up to … and Show backups");
    const written = /Backed up to (\S+\.kvrb)/.exec(done)[1];
    assert.ok(existsSync(written), `the backup ${written} exists`);
    assert.ok(!(await page(driver)).lead.endsWith("never backed up."));
    await screenshot(driver, "plan-home-modern");

    // The classic look has no palette: the preference is set as the Options dialog would.
    await driver.executeScript("localStorage.setItem('kivora-preferences', JSON.stringify({ 'general.interface': 'classic' }))");
    await driver.navigate().refresh();
    await until(() => driver.executeScript("return document.documentElement.dataset.interface === 'classic'"), "the classic look");
    // The classic content area does not name its workspace: the Plan is known by its page.
    await until(async () => {
      if (/Automatic backup/.test((await page(driver))?.backups ?? "")) return true;
      pressOnDisplay(app, "ctrl+1");
      return false;
    }, "the classic Plan home page");
    await screenshot(driver, "plan-home-classic");
  });

  test("the Plan home page lists the tree's changes, an undone one as Undid", async () => {
    const { driver } = app;
    await invokeValue(driver, "create_person", { given: "Ada", surname: "Okafor", sex: "F" });
    // The classic page keeps its change log on a tab beside its tasks.
    const changes = () =>
      driver.executeScript(`
        [...document.querySelectorAll(".plan-home [role=tab]")].find((tab) => tab.textContent === "Change Log" && tab.getAttribute("aria-selected") !== "true")?.click();
        return document.querySelector(".plan-home section[aria-label=Changes]")?.textContent ?? "";`);
    await until(async () => (await changes()).includes("Okafor"), "the new person in the Plan's changes");
    await until(async () => {
      if ((await changes()).includes("Undid: ")) return true;
      pressOnDisplay(app, "ctrl+z");
      return false;
    }, "Undid: … in the Plan's changes");
    assert.equal(await invokeValue(driver, "list_persons", { query: "Okafor", limit: 5, offset: 0 }).then((rows) => rows.length), 0);
    await screenshot(driver, "plan-home-changes-classic");
  });
}
