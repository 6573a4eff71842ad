// @vitest-environment happy-dom
// The workspace with the report engine in the page: the preview and pdfmake stand aside, the
// fake back end answers from a small tree and records what is written.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";
import { byText, changeValue, cleanUpPage, renderUi, until, user } from "../testing/render";
import { answerSnapshot, fact, reportData } from "../testing/reportFixture";
import type { PdfPreviewProps } from "../controls/PdfPreview";

const seen = vi.hoisted(() => ({ preview: null as PdfPreviewProps | null, mounts: 0 }));

vi.mock("../controls/PdfPreview", async () => {
  const { useEffect } = await import("react");
  return {
    PdfPreview(props: PdfPreviewProps) {
      seen.preview = props;
      useEffect(() => void (seen.mounts += 1), []);
      return null;
    },
    preparePdfPreview: () => {},
  };
});
vi.mock("./pdfMaker", () => ({ makePdf: async () => new Uint8Array([37, 80, 68, 70]) }));
// The engine's replies wait while the test holds them.
const gate = vi.hoisted(() => ({ hold: false, held: [] as { type: string; deliver: () => void }[] }));
vi.mock("./reportClient", async () => {
  const engine = await import("../testing/inPageEngine");
  return {
    connectEngine: async () => {
      const connection = await engine.connectEngine();
      return { ...connection, onReply: (listener: Parameters<typeof connection.onReply>[0]) => connection.onReply((reply) => (gate.hold ? gate.held.push({ type: reply.type, deliver: () => listener(reply) }) : listener(reply))) };
    },
  };
});

const tree = reportData(
  [
    { id: 1, given: "=1+1", surname: "Nowak", sex: "M", facts: [fact("DEAT", "1900")] },
    { id: 2, given: "Ewa", surname: "Nowak", sex: "F", facts: [fact("DEAT", "1900")] },
  ],
  [{ id: 10, partners: [1, 2], facts: [fact("MARR", "1850")] }],
);

let fake: FakeShell;
let settings: Map<string, string>;
let written: { command: string; args: Record<string, unknown> }[];

beforeEach(() => {
  fake = installFakeShell();
  // The fixture's imports loaded the bridge before the fake shell was there.
  vi.resetModules();
  settings = new Map();
  written = [];
  answerSnapshot(fake, () => tree);
  fake.answer("report_supplement", () => ({}));
  fake.answer("imported_publications", () => []);
  fake.answer("ui_setting_get", ({ name }) => settings.get(String(name)) ?? null);
  fake.answer("ui_setting_set", (args) => {
    if (typeof args.value === "string") settings.set(String(args.name), args.value);
    else settings.delete(String(args.name));
    return null;
  });
  fake.answer("export_path_exists", () => false);
  for (const command of ["report_export_csv", "report_export_pdf", "track_ui_event"]) {
    fake.answer(command, (args) => {
      written.push({ command, args });
      return null;
    });
  }
});

afterEach(async () => {
  seen.preview = null;
  seen.mounts = 0;
  gate.hold = false;
  gate.held = [];
  await cleanUpPage();
});

async function openReport(label: string, category: string, selectedPersonId: number | null = null) {
  const { PublishWorkspace } = await import("./PublishWorkspace");
  const view = await renderUi(<PublishWorkspace selectedPersonId={selectedPersonId} onSelect={() => {}} revision={1} />);
  const root = view.container;
  const { REPORT_KINDS } = await import("./kinds/catalogue");
  const count = REPORT_KINDS.filter((kind) => kind.category === category).length;
  await user(() => byText(root, "button", `${category} ${count}`).click());
  await user(() => byText(root, ".publish-list strong", label).closest("button")!.click());
  await user(() => byText(root, "button", "Create Report").click());
  return root;
}

const enabled = (root: HTMLElement, text: string) =>
  [...root.querySelectorAll("button")].some((button) => button.textContent?.trim() === text && !button.disabled);

describe("a report in the Publish workspace", () => {
  it("keeps a change pending, its exports disabled, until its model is back", async () => {
    const root = await openReport("Marriage Report", "Relationship Reports");
    await until(() => enabled(root, "Export CSV…") && enabled(root, "Save PDF…"), "the report made");
    gate.hold = true;
    await user(() => changeValue(byText(root, ".field", "Report title").querySelector("input")!, "Weddings"));
    await until(() => gate.held.some((reply) => reply.type === "model"), "the new model made");
    expect([enabled(root, "Export CSV…"), enabled(root, "Save PDF…")]).toEqual([false, false]);
    gate.hold = false;
    await user(() => gate.held.splice(0).forEach((reply) => reply.deliver()));
    await until(() => enabled(root, "Export CSV…"), "the new model shown");
  });

  it("keeps the PDF shown while the next one is made, its page count and Save PDF back with the new one", async () => {
    const root = await openReport("Marriage Report", "Relationship Reports");
    await until(() => enabled(root, "Save PDF…"), "the report made");
    const caption = () => root.querySelector(".report-output .report-pages")?.textContent;
    const first = seen.preview!;
    await user(() => first.onReady?.(2));
    // The output row follows the page it counts by a frame.
    await until(() => caption() === "2 pages", "the page count");
    gate.hold = true;
    await user(() => changeValue(byText(root, ".field", "Report title").querySelector("input")!, "Weddings"));
    await until(() => gate.held.some((reply) => reply.type === "model"), "the new model made");
    await user(() => gate.held.splice(0).forEach((reply) => reply.deliver()));
    await until(() => gate.held.some((reply) => reply.type === "pdf"), "the new PDF made");
    // The earlier PDF is still shown, and a late page of it counts for nothing.
    await user(() => first.onReady?.(2));
    await user(() => new Promise((resolve) => setTimeout(resolve, 100)));
    expect([seen.preview!.bytes === first.bytes, seen.mounts, caption(), enabled(root, "Save PDF…")]).toEqual([true, 1, "Preparing preview…", false]);
    await user(() => gate.held.splice(0).forEach((reply) => reply.deliver()));
    await until(() => seen.preview!.bytes !== first.bytes, "the new PDF shown");
    expect(caption()).toBe("Preparing preview…");
    await user(() => seen.preview!.onReady?.(3));
    await until(() => caption() === "3 pages" && enabled(root, "Save PDF…"), "the new page count and Save PDF");
    expect(seen.mounts).toBe(1);
  });

  it("exports the Marriage Report as CSV with formula-like names guarded, then tells the usage event", async () => {
    fake.answer("choose_path", () => "/tmp/marriage.csv");
    const root = await openReport("Marriage Report", "Relationship Reports");
    await until(() => enabled(root, "Export CSV…"), "CSV export enabled");
    await user(() => byText(root, "button", "Export CSV…").click());
    await until(() => root.textContent?.includes("Exported to /tmp/marriage.csv"), "the export message");
    expect(written.map((entry) => entry.command)).toEqual(["report_export_csv", "track_ui_event"]);
    expect(written[0].args.csv).toBe("Husband,Wife,Marriage Date,Relation\n'=1+1 Nowak,Ewa Nowak,1850,Spouse - Ongoing\n");
    expect(written[1].args).toEqual({ name: "report_exported", props: { report: "marriage", format: "csv" } });
  });

  it("saves the PDF under the title's file name, and ends quietly when the replacement is refused", async () => {
    const asked: Record<string, unknown>[] = [];
    fake.answer("choose_path", (args) => (asked.push(args), "/tmp/a.pdf"));
    fake.answer("report_export_pdf", (args) => {
      written.push({ command: "report_export_pdf", args });
      throw "Confirm overwrite: /tmp/a.pdf";
    });
    const root = await openReport("Ahnentafel Report", "Genealogy Reports", 1);
    const title = await until(() => root.querySelector<HTMLInputElement>('input[placeholder^="Ahnentafel Report for"]'), "the title field");
    await user(() => changeValue(title, "Ahnentafel 1850/60"));
    await until(() => enabled(root, "Save PDF…"), "Save PDF enabled");
    await user(() => byText(root, "button", "Save PDF…").click());
    await until(() => root.querySelector('[role="alertdialog"]'), "the replace question");
    expect(asked[0]).toEqual({ kind: "pdf", save: true, defaultName: "Ahnentafel 1850_60.pdf" });
    expect(root.querySelector('[role="alertdialog"]')!.textContent).toContain("Replace the existing file “/tmp/a.pdf”?");
    await user(() => byText(root, "button", "Cancel").click());
    await until(() => enabled(root, "Save PDF…"), "Save PDF free again");
    expect(written.map((entry) => entry.command)).toEqual(["report_export_pdf"]);
    expect(written[0].args.bytes).toEqual(new Uint8Array([37, 80, 68, 70]));
    expect(root.querySelector('[role="alert"]')).toBeNull();
    expect(root.textContent).not.toContain("PDF saved");
  });

  it("asks for a root while the tree has only private people", async () => {
    answerSnapshot(fake, () => reportData([{ id: 1, given: "Secret", private: true }]));
    const root = await openReport("Ahnentafel Report", "Genealogy Reports");
    await until(() => enabled(root, "Print…"), "the report made");
    const picker = root.querySelector<HTMLInputElement>('[role="combobox"][aria-label="Primary person"]')!;
    expect([picker.value, picker.placeholder]).toEqual(["", "Select a person…"]);
    expect(seen.preview).not.toBeNull();
  });

  it("keeps a typed calendar year while it is typed and shows the settled one when left", async () => {
    const { PublishWorkspace } = await import("./PublishWorkspace");
    const view = await renderUi(<PublishWorkspace selectedPersonId={null} onSelect={() => {}} revision={1} />);
    const root = view.container;
    await user(() => byText(root, "button", "Other 2").click());
    await user(() => byText(root, ".publish-list strong", "Calendar").closest("button")!.click());
    await user(() => byText(root, "button", "Create Report").click());
    const year = await until(() => byText(root, ".field", "Calendar year").querySelector("input"), "the year field");
    for (const typed of ["", "1", "18", "185", "1850"]) {
      await user(() => changeValue(year, typed));
      expect(year.value).toBe(typed);
    }
    await user(() => changeValue(year, "99999"));
    await user(() => void year.dispatchEvent(new FocusEvent("focusout", { bubbles: true })));
    expect(year.value).toBe("9999");
  });

  it("saves a report in the tree and reopens it with its stored options read back", async () => {
    settings.set("publish.saved_reports", JSON.stringify([{ id: "old", name: "Wide margins", kind: "marriage", rootId: null, options: { margin: 5 } }, { id: "x", name: "Gone", kind: "noSuchKind" }]));
    const { PublishWorkspace } = await import("./PublishWorkspace");
    const view = await renderUi(<PublishWorkspace selectedPersonId={null} onSelect={() => {}} revision={1} />);
    const root = view.container;
    await until(() => root.textContent?.includes("Saved Reports 1"), "one saved report");
    await user(() => byText(root, "button", "Saved Reports 1").click());
    await user(() => byText(root, ".publish-list strong", "Wide margins").closest("button")!.click());
    await user(() => byText(root, "button", "Create Report").click());
    const margin = await until(() => byText(root, ".field", "Margins (inches)").querySelector("input"), "the margin field");
    expect(margin.value).toBe("2");
    await user(() => byText(root, "button", "Update Saved Report").click());
    await until(() => root.textContent?.includes("Saved “Wide margins” in this tree."), "the save message");
    const stored = JSON.parse(settings.get("publish.saved_reports")!);
    expect(stored.map((entry: { id: string }) => entry.id)).toEqual(["old", "x"]);
    expect(stored[0].options.margin).toBe(2);
  });
});
