import { describe, expect, it } from "vitest";
import { csvField, reportCsv } from "./csv";
import type { ReportModel } from "./reportModel";

describe("a CSV field", () => {
  it.each([
    ["plain", "plain"],
    ["Smith, John", '"Smith, John"'],
    ['the "Elder"', '"the ""Elder"""'],
    ["=1+1", "'=1+1"],
    ["+44 20", "'+44 20"],
    ["-5", "'-5"],
    ["@SUM(A1)", "'@SUM(A1)"],
    ["\tTab", "'\tTab"],
    ["=HYPERLINK(\"x\",1)", '"\'=HYPERLINK(""x"",1)"'],
  ])("%j is written %j", (text, written) => {
    expect(csvField(text)).toBe(written);
  });

  it("keeps a field of the report's own making as it is", () => {
    expect(csvField("-1850", false)).toBe("-1850");
  });
});

describe("a report model as CSV", () => {
  const model: ReportModel = {
    title: "T",
    titleRule: true,
    names: [],
    blocks: [
      {
        type: "table",
        heading: "January 2026",
        header: "line",
        divider: "none",
        columns: [{ label: "Name:" }, { label: "Lifespan", made: true }, { label: "Spouse Name" }],
        rows: [
          { cells: ["=1+1", "-1850", "Ann\nBea"], details: [{ label: "Task for:", text: "Smith, Jo" }] },
        ],
      },
      { type: "outline", lines: [{ prefix: "..1", text: "-Dash" }] },
      { type: "groups", groups: [{ heading: "Ann", divider: false, lines: [{ indent: 0, label: "Note: ", text: "a, b" }, { indent: 0, label: "Quality", quality: 3 }] }] },
    ],
  };

  it("writes each block and its empty line, cells on one line, details under the first field", () => {
    expect(reportCsv(model).split("\n")).toEqual([
      "January 2026",
      "Name,Lifespan,Spouse Name",
      "'=1+1,-1850,Ann; Bea",
      ',"Task for: Smith, Jo"',
      "",
      "..1,'-Dash",
      "",
      "Ann",
      ',Note: ,"a, b"',
      ",Quality,★★★",
      "",
    ]);
  });
});
