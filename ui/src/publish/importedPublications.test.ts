import { describe, expect, it } from "vitest";
import { BOOK_REASON, UNKNOWN_REASON, mappingLines, recognise } from "./importedPublications";

describe("recognising an imported publication", () => {
  it.each([
    [{ type: "AhnentafelReport", name: "Mine" }, { kind: "report", key: "ahnentafel" }],
    [{ type: "OutlineDescendantReport" }, { kind: "report", key: "outline" }],
    [{ type: "DescendantReport" }, { kind: "report", key: "descendants" }],
    [{ type: "UndocumentedFactsReport" }, { kind: "report", key: "undocumented" }],
    [{ type: "LDSOrdinanceSummary" }, { kind: "report", key: "ldsSummary" }],
    [{ type: "BirthdayReport" }, { kind: "report", key: "individuals" }],
    [{ type: "HorizontalHourglassChart" }, { kind: "chart", key: "hourglassHorizontal" }],
    [{ type: "Chart", name: "bow tie for Ann" }, { kind: "chart", key: "bowtie" }],
    [{ type: "DescendantBook" }, { kind: "none", reason: BOOK_REASON }],
    [{ type: "Mystery", name: "nondescendant" }, { kind: "none", reason: UNKNOWN_REASON }],
    [{ type: null, name: "Marriage list" }, { kind: "report", key: "marriage" }],
  ])("%o is %o", (publication, expected) => {
    expect(recognise(publication)).toMatchObject(expected);
  });
});

describe("what a local definition keeps", () => {
  it("lists the mapped and unmapped parts", () => {
    const publication = { ordinal: 3, category: "2", type: "Odd", name: "Chart A", xml_length: 12345, other_columns: ["Thumbnail"] };
    expect(mappingLines(publication, null)).toEqual({
      mapped: ["Name"],
      unmapped: [
        "Layout and options XML (12,345 characters, not interpreted)",
        "Primary person (choose it after opening the saved definition)",
        'Category "2" (meaning not established)',
        'Type "Odd"',
        "Thumbnail column",
      ],
    });
    expect(mappingLines({ ...publication, type: null }, "Marriage Report").mapped).toEqual(["Name", "Kind: Marriage Report (recognised from the Name text)"]);
  });
});
