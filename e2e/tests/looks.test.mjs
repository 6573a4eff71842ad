// The page's look: the root attributes that pick every colour, the serif face, the themes in
// both looks, and the computer's dark appearance followed by the "System" theme.
import assert from "node:assert/strict";
import { test } from "node:test";
import { checkPage, invokeFromPage, screenshot, startApp, useApp, WAIT_MS } from "../support.mjs";

const app = useApp();

const rootAttributes = (driver) =>
  driver.executeScript(
    "return Object.fromEntries([...document.documentElement.attributes].map((a) => [a.name, a.value]))",
  );

async function waitForAttributes(driver, expected) {
  await driver.wait(async () => {
    const attributes = await rootAttributes(driver);
    return Object.entries(expected).every(([name, value]) => attributes[name] === (value ?? undefined));
  }, WAIT_MS);
}

test("a new user gets the modern look, the page's own resources and the serif face", async () => {
  const { driver } = app;
  await waitForAttributes(driver, { "data-theme": "light", "data-interface": "modern", "data-density": "comfortable" });
  assert.equal((await rootAttributes(driver))["data-theme-variant"], undefined);
  const serif = await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    document.fonts.load('600 16px "Kivora Serif"').then(
      (faces) => done({ faces: faces.length, ready: document.fonts.check('600 16px "Kivora Serif"') }),
      (error) => done({ error: String(error) }));`);
  assert.deepEqual(serif, { faces: 1, ready: true });
  await checkPage(app);
});

test("every theme in both looks", async () => {
  const { driver } = app;
  const themes = ["system", "light", "dark", "sepia", "slate", "contrast", "contrast-dark"];
  for (const look of ["classic", "modern"]) {
    for (const theme of themes) {
      await driver.executeScript(
        "localStorage.setItem('kivora-preferences', JSON.stringify(arguments[0]))",
        { "general.theme": theme, "general.interface": look },
      );
      await driver.navigate().refresh();
      await waitForAttributes(driver, { "data-interface": look });
      const colours = await driver.executeScript("return getComputedStyle(document.body).backgroundColor");
      assert.ok(colours.startsWith("rgb"), colours);
      await screenshot(driver, `looks_${look}_${theme}`);
    }
  }
  const background = await driver.executeScript("return getComputedStyle(document.body).backgroundColor");
  assert.equal(background, "rgb(0, 0, 0)");
});

test("the user's preferences from the back end win over the page's mirror", async () => {
  const { driver } = app;
  const written = await invokeFromPage(driver, "set_user_preferences", {
    values: { "general.theme": "sepia", "general.interface": "classic" },
  });
  assert.deepEqual(written, { value: null });
  await driver.navigate().refresh();
  await waitForAttributes(driver, { "data-theme": "light", "data-theme-variant": "sepia", "data-interface": "classic" });
  const background = await driver.executeScript("return getComputedStyle(document.body).backgroundColor");
  assert.equal(background, "rgb(239, 230, 210)");
});

test("under a dark GTK theme the System theme is dark", async () => {
  const before = process.env.GTK_THEME;
  process.env.GTK_THEME = "Adwaita:dark";
  const dark = await startApp();
  try {
    await waitForAttributes(dark.driver, { "data-theme": "dark", "data-interface": "modern" });
    await screenshot(dark.driver, "looks_system_dark");
  } finally {
    await dark.stop();
    if (before === undefined) delete process.env.GTK_THEME;
    else process.env.GTK_THEME = before;
  }
});
