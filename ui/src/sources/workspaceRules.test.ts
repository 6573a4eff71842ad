import { describe, expect, it } from "vitest";
import type { CitationRow, MasterSource, Repository } from "../citations/model";
import { citationLabel } from "../citations/referenceNote";
import {
  citationInput,
  classicUsagePerson,
  deleteCitationText,
  deleteRecordText,
  extraPayload,
  foundRecord,
  groupedSources,
  listedSources,
  parseUserInfo,
  repositoryIndex,
  repositoryInUseText,
  sortedByName,
  sourceInUseText,
  steppedSource,
  usageLabel,
  usagePerson,
  wordingChange,
  type UsageRow,
} from "./workspaceRules";

describe("labels", () => {
  it.each([
    [{ page_number: " p. 4 ", comment: "entry", master_source_title: "Register" }, "p. 4"],
    [{ page_number: " ", comment: "entry", master_source_title: "Register" }, "entry"],
    [{ master_source_title: "Register" }, "Register"],
    [{}, "Source citation #9"],
  ])("a citation %o is labelled %s", (fields, label) => {
    expect(citationLabel({ id: 9, master_source_id: 1, ...fields })).toBe(label);
  });

  it.each<[Partial<UsageRow>, string]>([
    [{ kind: "person", fact_name: "Birth" }, "Name"],
    [{ kind: "relationship" }, "Relationship"],
    [{ kind: "master_source" }, "Media"],
    [{ kind: "citation", fact_name: "Photo" }, "Photo"],
    [{ kind: "fact", fact_name: "Birth", fact_date: "1870", fact_place: "Leeds" }, "Birth: 1870 in Leeds"],
    [{ kind: "fact", fact_name: "Birth", fact_place: "Leeds" }, "Birth: in Leeds"],
    [{ kind: "fact", fact_date: "1870" }, "Fact: 1870"],
    [{ kind: "fact", fact_name: "Death" }, "Death"],
  ])("a usage row %o is labelled %s", (fields, label) => {
    expect(usageLabel({ id: 1, kind: "fact", ...fields })).toBe(label);
  });

  it("names the person by name, else sort name, else as unassigned", () => {
    expect([{ person_name: "Ann Lee" }, { person_name: " ", person_sort_name: "Lee, Ann" }, {}].map((row) => usagePerson({ kind: "person", id: 1, ...row }))).toEqual([
      "Ann Lee",
      "Lee, Ann",
      "Unassigned",
    ]);
  });

  it("names the person in the classic grid by sort name, else name, else as unassigned", () => {
    const rows = [{ person_name: "Ann Lee", person_sort_name: "Lee, Ann" }, { person_name: "Ann Lee", person_sort_name: " " }, {}];
    expect(rows.map((row) => classicUsagePerson({ kind: "person", id: 1, ...row }))).toEqual(["Lee, Ann", "Ann Lee", "(unassigned)"]);
  });
});

describe("the source list", () => {
  const repositories = repositoryIndex([
    { id: 1, name: "York Archive" },
    { id: 2, name: "Bodleian" },
  ] as Repository[]);
  const sources: MasterSource[] = [
    { id: 10, title: "Parish register", repository_id: 1 },
    { id: 11, title: "Census 1881", author: "GRO" },
    { id: 12, title: "Almanac", repository_id: 2 },
    { id: 13, title: "Wills", repository_id: 1 },
  ];
  const ids = (list: readonly MasterSource[]) => list.map((source) => source.id);

  it.each([
    ["", "title", [10, 11, 12, 13]],
    ["", "repository", [12, 10, 13, 11]],
    ["york", "title", [10, 13]],
    ["gro", "repository", [11]],
    ["CENSUS", "title", [11]],
  ] as const)("find %j listed by %s gives %j", (find, listBy, expected) => {
    expect(ids(listedSources(sources, repositories, find, listBy))).toEqual(expected);
  });

  it("groups by repository name with no repository last", () => {
    const groups = groupedSources(listedSources(sources, repositories, "", "title"), repositories);
    expect(groups.map((group) => [group.name, ids(group.sources)])).toEqual([
      ["Bodleian", [12]],
      ["York Archive", [10, 13]],
      ["No repository", [11]],
    ]);
  });

  it.each([
    [null, 1, 10],
    [null, -1, 13],
    [10, 1, 11],
    [13, 1, 13],
    [11, -1, 10],
  ] as const)("from %s a step of %s reaches %s", (current, step, expected) => {
    expect(steppedSource(sources, current, step)).toBe(expected);
  });
});

describe("delete texts", () => {
  it.each([
    [0, 3, "Delete this source citation? You can undo this with Ctrl+Z."],
    [1, 0, "Delete this source citation? It is attached to 1 fact. You can undo this with Ctrl+Z."],
    [2, 0, "Delete this source citation? It is attached to 2 facts. You can undo this with Ctrl+Z."],
    [undefined, 0, "Delete this source citation? You can undo this with Ctrl+Z."],
    [undefined, 2, "Delete this source citation? It is attached to 2 facts. You can undo this with Ctrl+Z."],
  ])("link count %s with %s usage rows asks %j", (links, rows, text) => {
    expect(deleteCitationText(links, rows)).toBe(text);
  });

  it("words the managers' refusals and questions", () => {
    expect(sourceInUseText("Wills", 1)).toBe("Wills is used by 1 source citation. Use Replace… to move them to another source, or delete them in the Sources workspace first.");
    expect(sourceInUseText("Wills", 2)).toContain("used by 2 source citations.");
    expect(repositoryInUseText("Bodleian", 1)).toBe("Bodleian is used by 1 source. Use Replace… to move them to another repository, or change those sources first.");
    expect(repositoryInUseText("Bodleian", 3)).toContain("used by 3 sources.");
    expect(deleteRecordText("source", "Wills")).toBe('Delete the source "Wills"? You can undo this with Ctrl+Z.');
  });
});

describe("the managers' order and find", () => {
  const names = ["église de Lyon", "Eglise anglaise", "abbey rolls", "Zeal", "Bible"];
  it("sorts ignoring case and accents", () => {
    expect(sortedByName(names, (name) => name)).toEqual(["abbey rolls", "Bible", "Eglise anglaise", "église de Lyon", "Zeal"]);
  });
  it.each([
    ["egl", "église de Lyon"],
    ["EGLISE A", "Eglise anglaise"],
    ["rolls", "abbey rolls"],
    ["b", "Bible"],
    ["lyon", "église de Lyon"],
    ["nothing", null],
    ["  ", null],
  ])("%j finds %s", (text, found) => {
    expect(foundRecord(names, (name) => name, text)).toBe(found);
  });
});

describe("the citation pane's saves", () => {
  const row: CitationRow = {
    id: 5,
    master_source_id: 2,
    page_number: "p. 4",
    comment: "entry",
    include_comment: true,
    guidance: { consulted: "image", website: "Archive", accessed: "2024-01-02", original: "" },
    web_address: "https://example.org/a",
    reference_note: "Mine.",
  };

  it.each([
    [{ web_address: "https://example.org/b" }, { web_address: "https://example.org/b", include_web: false, reference_note: "Mine." }],
    [{ include_web: true }, { web_address: "https://example.org/a", include_web: true, reference_note: "Mine." }],
    [{ reference_note: null }, { web_address: "https://example.org/a", include_web: false, reference_note: null }],
  ])("an extras change %o sends the rest as stored", (change, expected) => {
    expect(extraPayload(row, change)).toEqual({ guidance: row.guidance, ...expected });
  });

  it("sends no extras a bare citation lacks", () => {
    expect(extraPayload({ id: 1, master_source_id: 1 }, { include_web: true })).toEqual({ guidance: null, web_address: null, include_web: true, reference_note: null });
  });

  it.each([
    ["  Generated note.  ", "Generated note.", "Mine.", null],
    ["", "Generated note.", "Mine.", null],
    ["Generated note.", "Generated note.", null, undefined],
    ["", "Generated note.", "", undefined],
    ["Mine.", "Generated note.", "Mine.", undefined],
    ["Other.", "Generated note.", "Mine.", "Other."],
    ["Other.", "Generated note.", null, "Other."],
  ])("wording %j with generated %j and stored %j stores %j", (typed, generated, stored, expected) => {
    expect(wordingChange(typed, generated, stored)).toBe(expected);
  });

  it("sends empty fields as none and keeps the other fields", () => {
    expect(citationInput(row, { page_number: "  " })).toEqual({ master_source_id: 2, page_number: null, comment: "entry", include_comment: true, target: null, certainty: null });
    expect(citationInput(row, { include_comment: false, master_source_id: 7 })).toMatchObject({ master_source_id: 7, page_number: "p. 4", include_comment: false });
  });
});

describe("the user information", () => {
  it.each([
    ['{"name":"Ann","address":"1 Lane","phone":"5","email":"a@b"}', { name: "Ann", address: "1 Lane", phone: "5", email: "a@b" }],
    ['{"name":"Ann"}', { name: "Ann", address: "", phone: "", email: "" }],
    [null, { name: "", address: "", phone: "", email: "" }],
    ["not json", { name: "", address: "", phone: "", email: "" }],
    ['{"name":3}', { name: "", address: "", phone: "", email: "" }],
  ])("%j fills %o", (stored, fields) => {
    expect(parseUserInfo(stored)).toEqual(fields);
  });
});
