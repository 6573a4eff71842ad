import { describe, expect, it, vi } from "vitest";
import { CURRENT_YEAR, build, fact, options, reportData } from "../testing/reportFixture";
import { DEFAULT_DATE_PREFERENCES } from "../format/dateDisplay";
import { reportCsv } from "./csv";
import { ReportEngine, type EngineReply } from "./reportEngine";

vi.mock("./pdfMaker", () => ({ makePdf: async () => new Uint8Array([37, 80, 68, 70]) }));

const tree = reportData(
  [
    { id: 1, given: "=1+1", surname: "Nowak", sex: "M", facts: [fact("DEAT", "1900")] },
    { id: 2, given: "Ewa", surname: "Nowak", sex: "F", facts: [fact("DEAT", "1900")] },
  ],
  [{ id: 10, partners: [1, 2], facts: [fact("MARR", "1850")] }],
);
const request = (changes = {}) => ({ kind: "marriage", options: options(changes), primaryId: null, currentYear: CURRENT_YEAR, prefs: DEFAULT_DATE_PREFERENCES });

describe("the report engine", () => {
  it("tells the window a model's summary and keeps the model, making its CSV on request", async () => {
    const replies: EngineReply[] = [];
    const engine = new ReportEngine((reply) => replies.push(reply));
    await engine.handle({ type: "csv", id: 1 });
    await engine.handle({ type: "load", data: tree });
    await engine.handle({ type: "model", id: 2, request: request({ title: "Weddings" }) });
    await engine.handle({ type: "csv", id: 3 });
    // A CSV request, its own id the newest, supersedes no PDF of the model.
    await engine.handle({ type: "pdf", id: 2, options: options(), printed: 0 });
    const model = build(tree, "marriage", { title: "Weddings" }).model;
    expect(replies).toEqual([
      { type: "failed", id: 1, message: "There is no report to export" },
      { type: "model", id: 2, summary: { title: "Weddings", message: null, pictures: [] }, warning: null, rows: 1 },
      { type: "csv", id: 3, csv: reportCsv(model) },
      { type: "pdf", id: 2, bytes: new Uint8Array([37, 80, 68, 70]) },
    ]);
  });
});
