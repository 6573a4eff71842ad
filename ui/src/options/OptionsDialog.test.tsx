// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, settle } from "../testing/fakeShell";
import { byText, changeValue, pressKey, renderUi, user, cleanUpPage } from "../testing/render";

const LAUNCH = {
  reopen_last_tree: true,
  check_for_updates: false,
  share_usage_statistics: false,
  send_crash_reports: false,
  privacy_prompted: false,
  updates_prompted: false,
};

afterEach(cleanUpPage);

interface Setup {
  look?: string;
  treeOpen?: boolean;
  tree?: Record<string, string>;
  failing?: string;
  launch?: boolean;
}

// The dialog over a back end that answers at once and records every write.
async function openOptions({ look = "modern", treeOpen = true, tree = {}, failing, launch = true }: Setup = {}) {
  localStorage.setItem("kivora-preferences", JSON.stringify({ "general.interface": look }));
  const fake = installFakeShell();
  const writes: [string, Record<string, unknown>][] = [];
  const record = (command: string) => (args: Record<string, unknown>) => {
    if (command === failing) throw `Could not write ${command}`;
    writes.push([command, args]);
    return null;
  };
  for (const command of ["set_user_preferences", "ui_setting_set", "set_launch_preferences"]) fake.answer(command, record(command));
  fake.answer("ui_setting_get", (args) => tree[String(args.name)] ?? null);
  if (launch) fake.answer("launch_preferences", () => LAUNCH);
  fake.answer("choose_folder", () => "/home/a/Trees");
  const store = await import("../prefs/settingsStore");
  if (treeOpen) await store.loadTreePreferences();
  const { OptionsDialog } = await import("./OptionsDialog");
  const closed = vi.fn();
  const saved = vi.fn();
  const rendered = await renderUi(<OptionsDialog treeOpen={treeOpen} onClose={closed} onSaved={saved} />);
  await user(settle);
  const root = rendered.container;
  const tab = (label: string) => user(() => byText(root, '[role="tab"] .options-tab-label', label).closest("button")!.click());
  const button = (label: string) => byText<HTMLButtonElement>(root, "button", label);
  const box = (label: string) =>
    [...root.querySelectorAll("label")].find((element) => element.textContent!.trim().startsWith(label))!.querySelector("input, select") as
      | HTMLInputElement
      | HTMLSelectElement;
  const named = <T extends Element>(name: string) => root.querySelector<T>(`[aria-label="${name}"]`)!;
  const ok = async () => {
    await user(() => button("OK").click());
    await user(settle);
  };
  return { root, tab, button, box, named, ok, writes, closed, saved, store };
}

describe("OptionsDialog", () => {
  it("writes no preference for OK without a change, but still sends the launch preferences", async () => {
    const { ok, writes, closed, saved } = await openOptions();
    await ok();
    expect(writes).toEqual([["set_launch_preferences", { preferences: LAUNCH }]]);
    expect([saved.mock.calls.length, closed.mock.calls.length]).toEqual([1, 1]);
  });

  it("sends only what changed, the user's keys in one call and a tree key as its setting", async () => {
    const { box, tab, named, ok, writes } = await openOptions({ launch: false });
    await user(() => changeValue(named<HTMLSelectElement>("Theme"), "sepia"));
    await user(() => changeValue(named<HTMLSelectElement>("Interface"), "classic"));
    await tab("Dates/Names/Places");
    const cutoff = named<HTMLInputElement>("Double dates cutoff year");
    await user(() => changeValue(cutoff, "1582"));
    await user(() => changeValue(box("Month:"), "March"));
    await ok();
    expect(writes).toEqual([
      ["set_user_preferences", { values: { "general.interface": "classic", "general.theme": "sepia", "dates.monthStyle": "March" } }],
      ["ui_setting_set", { name: "pref.dates.doubleDateCutoff", value: "1582" }],
    ]);
  });

  it("without a tree disables the tree's two settings, restores only the user's and never writes the tree's", async () => {
    const { root, tab, button, box, named, ok, writes } = await openOptions({ treeOpen: false });
    await tab("Dates/Names/Places");
    expect([named<HTMLInputElement>("Double dates cutoff year").disabled, named<HTMLInputElement>("Home country").disabled]).toEqual([true, true]);
    const hints = [...root.querySelectorAll(".hint")].map((hint) => hint.textContent!);
    expect(hints.filter((hint) => hint.endsWith("Open a tree to change this; it is saved with the tree."))).toHaveLength(2);
    await user(() => changeValue(box("Month:"), "March"));
    await user(() => button("Restore Defaults").click());
    expect((box("Month:") as HTMLSelectElement).value).toBe("Mar");
    await ok();
    expect(writes.map(([command]) => command)).toEqual(["set_launch_preferences"]);
  });

  it("with a tree restores the tree's settings too, written as a removal", async () => {
    const { tab, button, named, ok, writes, store } = await openOptions({ tree: { "pref.dates.doubleDateCutoff": "1582" } });
    expect(store.getPreference("dates.doubleDateCutoff")).toBe(1582);
    await tab("Dates/Names/Places");
    expect(named<HTMLInputElement>("Double dates cutoff year").value).toBe("1582");
    await user(() => button("Restore Defaults").click());
    expect(named<HTMLInputElement>("Double dates cutoff year").value).toBe("1752");
    await ok();
    expect(writes[0]).toEqual(["ui_setting_set", { name: "pref.dates.doubleDateCutoff", value: null }]);
  });

  it.each([
    ["Parent younger than:", "12", "blur", "12"],
    ["Age at death over:", "250", "blur", "200"],
    ["Parent younger than:", "3", "Enter", "5"],
    ["Mother older than:", "55.6", "Enter", "56"],
    ["Father older than:", "", "blur", "50"],
    ["Married younger than:", "ten", "blur", "13"],
  ])("%s keeps %j while typing and shows %s after %s", async (label, typed, how, expected) => {
    const { tab, box } = await openOptions();
    await tab("Warnings");
    const field = box(label) as HTMLInputElement;
    field.focus();
    await user(() => changeValue(field, typed));
    expect(field.value).toBe(typed);
    await user(() => (how === "Enter" ? pressKey(field, "Enter") : field.blur()));
    expect(field.value).toBe(expected);
  });

  it.each(["modern", "classic"])("keeps its buttons below the scrolling body and each box with its text (%s)", async (look) => {
    const { root } = await openOptions({ look });
    const footer = root.querySelector(".dialog-footer")!;
    expect([...footer.querySelectorAll("button")].map((button) => button.textContent)).toEqual(["Cancel", "OK"]);
    expect(root.querySelector(".dialog-body .dialog-actions")).toBeNull();
    for (const check of root.querySelectorAll(".pref-check")) {
      expect([...check.children].map((child) => child.tagName)).toEqual(["INPUT", "SPAN"]);
    }
    for (const field of root.querySelectorAll<HTMLInputElement>(".pref-folder input")) {
      expect(field.size).toBeGreaterThan(field.placeholder.length);
    }
    const sentence = [...root.querySelectorAll(".pref-inline")].find((line) => line.textContent!.includes("while there are new changes"));
    expect(sentence?.classList).toContain("pref-sentence");
  });

  it("rounds and clamps a box still being typed in when OK is pressed", async () => {
    const { tab, box, ok, writes } = await openOptions({ launch: false });
    await tab("Warnings");
    await user(() => changeValue(box("Age at death over:") as HTMLInputElement, "250"));
    await ok();
    expect(writes).toEqual([["set_user_preferences", { values: { "warnings.maxAge": 200 } }]]);
  });

  it("shows the example date in the working copy's style", async () => {
    const { tab, box, named } = await openOptions();
    await tab("Dates/Names/Places");
    const example = () => named("Example date").textContent;
    expect(example()).toBe("05 Mar 2004");
    const monthFirst = (group: string) => named(group).querySelectorAll<HTMLInputElement>("input")[1];
    await user(() => monthFirst("Date display order").click());
    await user(() => changeValue(box("Day:"), "5"));
    await user(() => changeValue(box("Month:"), "3"));
    await user(() => changeValue(box("Separator:"), "/"));
    expect(example()).toBe("Mar/5/2004");
    await user(() => monthFirst("Date input order").click());
    expect(example()).toBe("3/5/2004");
  });

  it("disables the backup lists while automatic backups are off, keeping their values, and empties a folder on Default", async () => {
    const { box, button, named } = await openOptions();
    await user(() => changeValue(box("Every"), "30"));
    await user(() => (box("Automatically") as HTMLInputElement).click());
    const [every, after] = [box("Every"), box("After")] as HTMLSelectElement[];
    expect([every.disabled, after.disabled, every.value]).toEqual([true, true, "30"]);
    expect((box("When the tree is closed") as HTMLInputElement).disabled).toBe(false);
    await user(() => button("Choose…").click());
    await user(settle);
    const folder = named<HTMLInputElement>("Default location for new tree file");
    expect(folder.value).toBe("/home/a/Trees");
    await user(() => button("Default").click());
    expect(folder.value).toBe("");
  });

  it("marks the prompts as answered when the user changes what they asked about", async () => {
    const { box, ok, writes } = await openOptions();
    await user(() => (box("Check for updates") as HTMLInputElement).click());
    await user(() => (box("Send crash reports") as HTMLInputElement).click());
    await ok();
    expect(writes).toEqual([
      [
        "set_launch_preferences",
        { preferences: { ...LAUNCH, check_for_updates: true, updates_prompted: true, send_crash_reports: true, privacy_prompted: true } },
      ],
    ]);
  });

  it("stays open with the failure when a write fails", async () => {
    const { root, named, ok, closed, saved, button } = await openOptions({ failing: "set_user_preferences" });
    await user(() => changeValue(named<HTMLSelectElement>("Theme"), "dark"));
    await ok();
    expect(root.querySelector('[role="alert"]')!.textContent).toContain("Could not write set_user_preferences");
    expect([closed.mock.calls.length, saved.mock.calls.length, button("OK").disabled]).toEqual([0, 0, false]);
  });

  it.each([
    ["modern", "Default location for new tree file", true],
    ["classic", "Default Location for New Tree File:", false],
  ])("in the %s look labels read %j, tabs show summaries: %s", async (look, label, summaries) => {
    const { root } = await openOptions({ look });
    expect([...root.querySelectorAll(".pref-label > span")].map((span) => span.textContent)).toContain(label);
    expect(root.querySelectorAll(".options-tab-summary").length > 0).toBe(summaries);
  });
});

describe("texts", () => {
  it("names the update host only when the build has a feed", async () => {
    const { updatesHint } = await import("./OptionsDialog");
    const { feedHost } = await import("../prefs/buildSettings");
    expect(updatesHint(feedHost("https://updates.example.org/kivora/latest.json"))).toMatch(
      /^Checking for updates contacts updates\.example\.org \(see Help → Privacy\)\. It is off unless/,
    );
    expect(updatesHint(feedHost(""))).toMatch(/^It is off unless you turn it on/);
  });
});
