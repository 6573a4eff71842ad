// @vitest-environment happy-dom
// The chart designer in the Publish workspace with the chart engine in the page: the preview
// stands aside (its props are what the test sees), the fake back end answers from a small tree.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, type FakeShell } from "../../testing/fakeShell";
import { byText, changeValue, cleanUpPage, renderUi, until, user } from "../../testing/render";
import { answerSnapshot, fact, reportData } from "../../testing/reportFixture";
import type { ChartPreviewProps } from "./ChartPreview";

const seen = vi.hoisted(() => ({ preview: null as ChartPreviewProps | null }));

vi.mock("./ChartPreview", () => ({
  ChartPreview(props: ChartPreviewProps) {
    seen.preview = props;
    return null;
  },
}));
vi.mock("../pdfMaker", () => ({ makePdf: async () => new Uint8Array([37, 80, 68, 70]) }));
// The engine's replies wait while the test holds them.
const gate = vi.hoisted(() => ({ hold: false, held: [] as (() => void)[] }));
vi.mock("./chartClient", async () => {
  const engine = await import("../../testing/inPageEngine");
  return {
    connectChartEngine: () => {
      const connection = engine.connectChartEngine();
      return { ...connection, onReply: (listener: Parameters<typeof connection.onReply>[0]) => connection.onReply((reply) => (gate.hold ? gate.held.push(() => listener(reply)) : listener(reply))) };
    },
  };
});
// Portraits come prepared: the bytes 1, 2, 3 for every media item.
vi.mock("../pictures", async (original) => ({
  ...(await original<typeof import("../pictures")>()),
  chartPortraits: { load: async (_owner: string, ids: number[]) => Object.fromEntries(ids.map((id) => [id, new Uint8Array([1, 2, 3])])), release: () => {} },
}));

const tree = reportData(
  [
    { id: 1, given: "Tom & <Jerry>", surname: "O'Neil", sex: "M", facts: [fact("BIRT", "1900"), fact("DEAT", "1980")] },
    { id: 2, given: "Adam", surname: "O'Neil", sex: "M", facts: [fact("DEAT", "1950")] },
    { id: 3, given: "Ewa", surname: "Nowak", sex: "F", facts: [fact("DEAT", "1950")] },
  ],
  [{ id: 10, partners: [2, 3], children: [1] }],
);

let fake: FakeShell;
let settings: Map<string, string>;
let written: { command: string; args: Record<string, unknown> }[];

beforeEach(() => {
  fake = installFakeShell();
  vi.resetModules();
  settings = new Map();
  written = [];
  answerSnapshot(fake, () => tree);
  fake.answer("imported_publications", () => []);
  fake.answer("home_person", () => null);
  fake.answer("ui_setting_get", ({ name }) => settings.get(String(name)) ?? null);
  fake.answer("ui_setting_set", (args) => {
    if (typeof args.value === "string") settings.set(String(args.name), args.value);
    else settings.delete(String(args.name));
    return null;
  });
  fake.answer("export_path_exists", () => false);
  for (const command of ["chart_export", "report_export_pdf", "track_ui_event"]) {
    fake.answer(command, (args) => {
      written.push({ command, args });
      return null;
    });
  }
});

afterEach(async () => {
  seen.preview = null;
  gate.hold = false;
  gate.held = [];
  await cleanUpPage();
});

async function openChart(label: string, selectedPersonId: number | null = 1) {
  const { PublishWorkspace } = await import("../PublishWorkspace");
  const view = await renderUi(<PublishWorkspace selectedPersonId={selectedPersonId} onSelect={() => {}} revision={1} />);
  const root = view.container;
  await user(() => [...root.querySelectorAll<HTMLButtonElement>(".publish-categories button")].find((button) => button.textContent?.startsWith("Charts "))!.click());
  await user(() => byText(root, ".publish-list strong", label).closest("button")!.click());
  await user(() => byText(root, "button", "Create Chart").click());
  return root;
}

const fieldOf = (root: HTMLElement, label: string) => [...root.querySelectorAll(".field")].find((field) => field.querySelector(".field-label")?.textContent === label);
const enabled = (root: HTMLElement, text: string) => [...root.querySelectorAll("button")].some((button) => button.textContent?.trim() === text && !button.disabled);
const titled = (text: string) => until(() => seen.preview?.summary.title === text && seen.preview, `the chart titled ${text}`);

describe("imported chart publications", () => {
  it("save a recognised chart as a local saved chart, listed under Saved Charts", async () => {
    fake.answer("imported_publications", () => [{ ordinal: 3, type: "HorizontalHourglassChart", name: "Old hourglass", xml_length: 12, other_columns: [] }]);
    const { PublishWorkspace } = await import("../PublishWorkspace");
    const view = await renderUi(<PublishWorkspace selectedPersonId={null} onSelect={() => {}} revision={1} />);
    const root = view.container;
    await user(() => byText(root, "button", "Saved Charts 0").click());
    const panel = await until(() => root.querySelector(".imported-publications"), "the imported panel");
    await user(() => byText(panel, "button", "Save as local chart").click());
    await until(() => root.textContent?.includes("Saved “Old hourglass” as a local chart. Open it to choose the primary person and options."), "the save message");
    expect(JSON.parse(settings.get("publish.saved_charts")!)).toMatchObject([{ id: "ftm-publication-3", name: "Old hourglass", kind: "horizontalHourglass", rootId: null, options: { generations: 4, descendantGenerations: 3 } }]);
    await until(() => root.textContent?.includes("Saved Charts 1"), "the saved chart counted");
    expect(byText(root, ".publish-list strong", "Old hourglass")).toBeTruthy();
  });
});

describe("the chart designer", () => {
  it("exports the vertical pedigree as SVG with the names escaped, then tells the usage event", async () => {
    fake.answer("choose_path", () => "/tmp/pedigree.svg");
    const root = await openChart("Vertical Pedigree Chart");
    const preview = await titled("Vertical Pedigree Chart for Tom & <Jerry> O'Neil");
    // Three generations above Tom, the missing ones as empty boxes.
    expect(preview.summary.boxCount).toBe(15);
    expect(root.textContent).toContain("Pages: 1 · Paper size: 11.0 x 8.5 · Chart size:");
    await until(() => enabled(root, "Export SVG…"), "SVG export enabled");
    await user(() => byText(root, "button", "Export SVG…").click());
    await until(() => root.textContent?.includes("SVG saved to /tmp/pedigree.svg"), "the export message");
    expect(written.map((entry) => entry.command)).toEqual(["chart_export", "track_ui_event"]);
    const svg = String(written[0].args.svg);
    expect(svg.startsWith('<svg xmlns="http://www.w3.org/2000/svg" width="792pt" height="612pt" viewBox="0 0 792 612"')).toBe(true);
    expect(svg).toContain("Tom &amp; &lt;Jerry&gt; O&apos;Neil");
    expect(svg).not.toContain("<Jerry>");
    expect(written[1].args).toEqual({ name: "chart_exported", props: { chart: "verticalPedigree", format: "svg" } });
  });

  it("draws a clicked box selected and makes its person the primary person", async () => {
    const root = await openChart("Vertical Pedigree Chart");
    const preview = await titled("Vertical Pedigree Chart for Tom & <Jerry> O'Neil");
    const adam = preview.summary.boxes.find((box) => box.personId === 2)!;
    await user(() => preview.onWant([0]));
    await until(() => seen.preview!.svgs.get(0), "the first page drawn");
    await user(() => seen.preview!.onPick(adam));
    await until(() => seen.preview!.svgs.get(0)?.includes('stroke="#1f6fd1"'), "the selected box drawn");
    await user(() => byText(root, "button", "Make primary person").click());
    await titled("Vertical Pedigree Chart for Adam O'Neil");
  });

  it("keeps a change pending, its output buttons disabled, until its chart is back", async () => {
    const root = await openChart("Vertical Pedigree Chart");
    await titled("Vertical Pedigree Chart for Tom & <Jerry> O'Neil");
    await until(() => enabled(root, "Save PDF…"), "Save PDF enabled");
    gate.hold = true;
    const generations = byText(root, ".field", "Generations").querySelector("input")!;
    await user(() => changeValue(generations, "2"));
    expect(root.querySelector(".chart-size")?.textContent).toMatch(/ · updating…$/);
    await until(() => gate.held.length > 0, "the new chart made");
    expect([enabled(root, "Save PDF…"), root.querySelector(".chart-size")?.textContent?.endsWith(" · updating…")]).toEqual([false, true]);
    gate.hold = false;
    await user(() => gate.held.splice(0).forEach((deliver) => deliver()));
    await until(() => enabled(root, "Save PDF…") && !root.querySelector(".chart-size")?.textContent?.includes("updating"), "the new chart shown");
    expect(seen.preview!.summary.boxCount).toBe(7);
  });

  it("leaves a custom spacing blank for the computed value and clamps a typed one when left", async () => {
    const root = await openChart("Vertical Pedigree Chart");
    await titled("Vertical Pedigree Chart for Tom & <Jerry> O'Neil");
    await user(() => changeValue(fieldOf(root, "Spacing")!.querySelector("select")!, "custom"));
    const field = await until(() => fieldOf(root, "Space between generations (pt)")?.querySelector("input"), "the spacing field");
    expect(field.value).toBe("");
    expect(field.placeholder).toBe("18.2");
    for (const typed of ["9", "90", "900"]) {
      await user(() => changeValue(field, typed));
      expect(field.value).toBe(typed);
    }
    await user(() => void field.dispatchEvent(new FocusEvent("focusout", { bubbles: true })));
    expect(field.value).toBe("720");
    await user(() => changeValue(field, ""));
    await user(() => void field.dispatchEvent(new FocusEvent("focusout", { bubbles: true })));
    expect(field.value).toBe("");
  });

  it("prints once every page is drawn, at the chart's page size", async () => {
    const print = vi.fn();
    vi.stubGlobal("print", print);
    const root = await openChart("Vertical Pedigree Chart");
    await titled("Vertical Pedigree Chart for Tom & <Jerry> O'Neil");
    await until(() => enabled(root, "Print…"), "Print enabled");
    await user(() => byText(root, "button", "Print…").click());
    const preview = await until(() => seen.preview?.printing && seen.preview.svgs.size === seen.preview.summary.pageCount && seen.preview, "every page drawn for printing");
    await user(() => preview.onPrintReady!());
    expect(print).toHaveBeenCalledTimes(1);
    await until(() => seen.preview?.printing === false, "printing over");
    vi.unstubAllGlobals();
  });

  it("draws the people's portraits in their boxes, a silhouette for the others when asked", async () => {
    const asked: unknown[] = [];
    fake.answer("person_portraits", (args) => {
      asked.push(args);
      return [{ person_id: 2, media_id: 9, file_name: "media/adam.jpg", guid: "g", edits: null, private: false }];
    });
    const root = await openChart("Vertical Pedigree Chart");
    await titled("Vertical Pedigree Chart for Tom & <Jerry> O'Neil");
    await user(() => byText(root, "label.check", "Pictures").querySelector("input")!.click());
    const page = async (has: (svg: string) => boolean, what: string) => {
      await user(() => seen.preview!.onWant([0]));
      return until(() => {
        const svg = seen.preview?.svgs.get(0);
        return svg && has(svg) && svg;
      }, what);
    };
    const svg = await page((text) => text.includes("<image "), "the portrait drawn");
    expect(asked).toEqual([{ personIds: [1, 2, 3], includePrivate: false }]);
    expect(svg.match(/<image [^>]*>/g)).toEqual([expect.stringMatching(/^<image href="data:image\/jpeg;base64,AQID" x="[\d.]+" y="[\d.]+" width="36" height="41.4" preserveAspectRatio="xMidYMid meet"\/>$/)]);
    expect(svg).not.toContain('fill="#b9b9b9"');
    await user(() => byText(root, "label.check", "Use silhouettes").querySelector("input")!.click());
    const withSilhouettes = await page((text) => text.includes('fill="#b9b9b9"'), "the silhouettes drawn");
    expect([withSilhouettes.match(/fill="#b9b9b9"/g)?.length, withSilhouettes.match(/<image /g)?.length]).toEqual([2, 1]);
  });

  it("writes the preparer under the relationship chart, or asks for the user information", async () => {
    fake.answer("home_person", () => 2);
    const root = await openChart("Relationship Chart");
    const drawn = async (text: string) => {
      const preview = await until(() => seen.preview, "the preview");
      await user(() => preview.onWant([0]));
      return until(() => seen.preview!.svgs.get(0)?.includes(text), text);
    };
    await drawn("is the son of Adam O&apos;Neil");
    const check = byText(root, "label.check", "Include preparer information").querySelector("input")!;
    await user(() => check.click());
    await until(() => root.textContent?.includes("Enter your name and address in Tools › User Information."), "the hint");
    settings.set("user.info", JSON.stringify({ name: "Anna Nowak", address: "1 Main St", phone: "", email: "anna@example.org" }));
    await user(() => check.click());
    await user(() => check.click());
    await drawn("Prepared by: Anna Nowak");
    expect(seen.preview!.svgs.get(0)).toContain("anna@example.org");
    expect(root.textContent).not.toContain("Enter your name and address");
  });

  it("saves the chart and its settings in the tree and applies the saved settings", async () => {
    const root = await openChart("Vertical Pedigree Chart");
    await titled("Vertical Pedigree Chart for Tom & <Jerry> O'Neil");
    await user(() => byText(root, "button", "Use Saved Settings").click());
    await until(() => root.textContent?.includes("No settings are saved for the Vertical Pedigree Chart yet. Use Save Settings first."), "nothing saved yet");
    const generations = byText(root, ".field", "Generations").querySelector("input")!;
    await user(() => changeValue(generations, "7"));
    await user(() => void generations.dispatchEvent(new FocusEvent("focusout", { bubbles: true })));
    await user(() => byText(root, "button", "Save Settings").click());
    await until(() => root.textContent?.includes("Saved these settings for new Vertical Pedigree Charts in this tree."), "the settings saved");
    expect(JSON.parse(settings.get("publish.chart_templates")!).verticalPedigree).toMatchObject({ generations: 7 });
    expect(JSON.parse(settings.get("publish.chart_templates")!).verticalPedigree).not.toHaveProperty("title");
    await user(() => byText(root, "button", "Use Default Settings").click());
    await until(() => generations.value === "3", "the defaults");
    await user(() => byText(root, "button", "Use Saved Settings").click());
    await until(() => root.textContent?.includes("Applied the saved settings.") && generations.value === "7", "the saved settings applied");
    await user(() => changeValue(root.querySelector<HTMLInputElement>('input[aria-label="Saved chart name"]')!, "  Tom's line  "));
    await user(() => byText(root, "button", "Save Chart").click());
    await until(() => root.textContent?.includes("Saved “Tom's line” in this tree."), "the chart saved");
    const [entry] = JSON.parse(settings.get("publish.saved_charts")!);
    expect(entry).toMatchObject({ name: "Tom's line", kind: "verticalPedigree", rootId: 1, options: { generations: 7 } });
    expect(entry.id).toMatch(/^verticalPedigree-\d+$/);
    expect(enabled(root, "Update Saved Chart")).toBe(true);
  });
});
