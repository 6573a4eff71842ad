import { describe, expect, it } from "vitest";
import { CITED_BIRTH, ID, familyData } from "../../testing/familyFixture";
import { build, fact, reportData } from "../../testing/reportFixture";
import type { ReportData, ReportMedia } from "../reportData";

// Each group as its heading and its lines ("label|text", a quality as "label|★n").
function groups(data: ReportData, kind: string, changes = {}, primary: number | null = null): string[][] {
  const block = build(data, kind, changes, primary).model.blocks[0];
  if (block?.type !== "groups") return [];
  return block.groups.map((group) => [group.heading, ...group.lines.map((line) => `${line.label ?? ""}|${line.quality !== undefined ? `★${line.quality}` : line.text}`)]);
}

function outline(data: ReportData, kind: string, changes = {}, primary: number): string[] {
  const block = build(data, kind, changes, primary).model.blocks[0];
  return block?.type === "outline" ? block.lines.map((line) => (line.prefix ? `${line.prefix} ${line.text}` : line.text)) : [];
}

describe("the Custom Report", () => {
  it("lists the chosen facts with sources and notes, a masked person by name alone", () => {
    const found = groups(familyData(), "custom", { factTags: " birt, occu ", nameFilter: "Kos, Adam" });
    expect(found).toEqual([["Adam Kos", "BIRT: |12 Mar 1850 in Wola", "Source: |Parish book, p. 4", "Source: |[no source title]", "BIRT: |1851", "OCCU: |1880 — a smith", "Note: |Kept the forge."]]);
    const young = groups(familyData(), "custom", { nameFilter: "Living", privatizeLiving: true, factTags: "" });
    expect(young).toEqual([["Living"], ["Living"]]);
    expect(groups(familyData(), "custom", { nameFilter: "Kos, Adam", includeNotes: false, includeSources: false, factTags: "OCCU" })).toEqual([["Adam Kos", "OCCU: |1880 — a smith"]]);
  });
});

describe("the Notes Report", () => {
  it("heads each note by its record's label and leaves out what cannot be labelled or is private", () => {
    const data = familyData();
    data.notes = [
      { id: 1, target: { kind: "person", id: ID.adam }, category: "Work", text: "Smith." },
      { id: 2, target: { kind: "person", id: ID.nora }, text: "Living note." },
      { id: 3, target: { kind: "relationship", id: 105 }, text: "A June wedding." },
      { id: 4, target: { kind: "fact", id: CITED_BIRTH.id }, text: "Born at night.", private: true },
    ];
    data.sources = [{ id: 7, title: "Parish book", bibliography: "", links: [{ kind: "person", id: ID.adam, citation_id: 70 }] }];
    data.record_notes = [
      { id: 5, target_kind: "master_source", target_id: 7, label: "Parish book", text: "Kept in Wola." },
      { id: 6, target_kind: "citation", target_id: 70, label: "Parish book", text: "Page torn." },
      { id: 7, target_kind: "repository", target_id: 3, label: "Archive", text: "Closed Mondays." },
      { id: 8, target_kind: "media", target_id: 9, label: "Photo", text: "Not shown: no such item." },
    ];
    expect(groups(data, "notes", { privatizeLiving: true })).toEqual([
      ["Adam Kos", "Work: |Smith."],
      ["Gus Kos & Mia Wro", "|A June wedding."],
      ["Source: Parish book", "|Kept in Wola."],
      ["Source citation: Parish book", "|Page torn."],
      ["Repository: Archive", "|Closed Mondays."],
    ]);
    expect(groups(data, "notes", { includePrivate: true }).map((group) => group[0])).toContain("Adam Kos — BIRT: 12 Mar 1850 in Wola");
  });
});

describe("the Family View, Individual Report and Family Group Sheet", () => {
  it("shows each family member once", () => {
    expect(groups(familyData(), "familyView", {}, ID.gus)).toEqual([
      ["Parents", "|Carl Kos — b. 1880 — d. 1950", "|Erin Lis — b. 1885 — d. 1915"],
      ["Primary person", "|Gus Kos — b. 1910 — d. 1990"],
      ["Partners", "|Mia Wro — b. 1912 — d. 1992"],
      ["Children", "|Nora Kos — b. 1960"],
    ]);
  });

  it("lists the person's facts, sources, notes and family", () => {
    const [adam] = groups(familyData(), "person", {}, ID.adam);
    expect(adam).toEqual([
      "Adam Kos",
      "Sex: |Male",
      "BIRT: |12 Mar 1850 - Wola",
      "Source: |Parish book, p. 4",
      "Source: |[no source title]",
      "BIRT: |1851",
      "DEAT: |1920",
      "OCCU: |1880 - a smith",
      "SSN: |123",
      "Note: |Kept the forge.",
      "Partner: |Beth Nowak",
      "Child: |Carl Kos",
      "Child: |Dora Kos",
    ]);
  });

  it("gives each partner and family a group, without the couple's facts when a partner is masked", () => {
    const sheet = groups(familyData(), "family", { privatizeLiving: true }, ID.rob);
    expect(sheet).toEqual([
      ["Rob Gaj", "Sex: |Male", "BIRT: |1958", "DEAT: |2020"],
      ["Partner: Living", "Parent: |Gus Kos", "Parent: |Mia Wro"],
      ["Family", "Child: |Living"],
    ]);
    expect(groups(familyData(), "family", {}, ID.rob)[2]).toEqual(["Family", "MARR: |1985", "Child: |Sam Gaj - b. 1990"]);
  });
});

describe("the Documented and Undocumented Facts", () => {
  it("splits facts by their citations and rates each source's quality", () => {
    const documented = groups(familyData(), "documented");
    expect(documented).toEqual([["Kos, Adam", "BIRT:|12 Mar 1850 in Wola", "Source:|Parish book, p. 4", "Quality:|★3", "Source:|[no source title]", "Quality:|★1"]]);
    const undocumented = groups(familyData(), "undocumented", { nameFilter: "Kos, Adam", preferredOnly: true });
    expect(undocumented).toEqual([["Kos, Adam", "DEAT:|1920", "OCCU:|1880, a smith", "SSN:|123"]]);
  });
});

describe("the Place Usage Report", () => {
  const data = reportData(
    [
      { id: 1, given: "Ann", surname: "Bak", facts: [fact("BIRT", "1850", { place: "Wola, Poland" }), fact("CHR", "1850", { place: "Abbey, Sweden" }), fact("DEAT", "1900")] },
      { id: 2, given: "Bob", surname: "Abel", facts: [fact("DEAT", "1900")] },
    ],
    [{ id: 10, partners: [1, 2], facts: [fact("MARR", "1870", { place: " Wola, Poland ", description: "in church" })] }],
  );

  it("groups the people by place, with their facts there, sorted by place or by country", () => {
    expect(groups(data, "placeUsage")).toEqual([
      ["Abbey, Sweden", "|Bak, Ann", "Chr:|1850"],
      ["Wola, Poland", "|Abel, Bob", "Marr:|1870, in church", "|Bak, Ann", "BIRT:|1850", "Marr:|1870, in church"],
    ]);
    expect(groups(data, "placeUsage", { sortByCountry: true, showFacts: false })).toEqual([
      ["Wola, Poland", "|Abel, Bob", "|Bak, Ann"],
      ["Abbey, Sweden", "|Bak, Ann"],
    ]);
  });
});

describe("the Bibliography and Source Usage reports", () => {
  const data = familyData();
  data.sources = [
    { id: 1, title: "Parish book", bibliography: "Wola parish. Book of births.", category: "church", repository: "Archive", links: [{ kind: "fact", id: CITED_BIRTH.id, citation_id: 5, page: "p. 4" }] },
    { id: 2, title: "Census 1900", bibliography: "", category: "census", links: [{ kind: "person", id: ID.gus, citation_id: 6 }] },
    { id: 3, title: "Notebook", bibliography: "", category: "family-papers", links: [] },
    { id: 4, title: "Living's letters", bibliography: "", links: [{ kind: "person", id: ID.nora, citation_id: 8 }] },
  ];

  it.each([
    ["alphabetical", [["Census 1900", "|Census 1900"], ["Notebook", "|Notebook"], ["Parish book", "|Wola parish. Book of births."]]],
    ["category", [["Census Records", "|Census 1900"], ["Church Records", "|Wola parish. Book of births."], ["Family Papers", "|Notebook"]]],
  ] as const)("arranged %s, leaving out a source it cannot label", (bibliographyStyle, expected) => {
    expect(groups(data, "bibliography", { bibliographyStyle, privatizeLiving: true })).toEqual(expected);
  });

  it("lists each source's repository and labelled links", () => {
    expect(groups(data, "sourceUsage", { privatizeLiving: true })).toEqual([
      ["Census 1900", "Citation: |Gus Kos"],
      ["Notebook"],
      ["Parish book", "Repository: |Archive", "Citation: |Adam Kos — BIRT: 12 Mar 1850 in Wola, p. 4"],
    ]);
    expect(groups(data, "sourceUsage", { scope: "descendants" }, ID.gus).map((group) => group[0])).toEqual(["Census 1900", "Living's letters"]);
  });
});

describe("the media reports", () => {
  const item = (id: number, file: string, links: ReportMedia["links"], more: Partial<ReportMedia> = {}): ReportMedia => ({ id, file_name: file, guid: `g${id}`, links, ...more });
  const data = familyData();
  data.media = [
    item(1, "gus.JPG", [{ kind: "person", id: ID.gus }], { caption: "Gus at ten", date_text: "1920", description: "In the garden" }),
    item(2, "letter.pdf", [{ kind: "person", id: ID.gus }]),
    item(3, "nora.png", [{ kind: "person", id: ID.nora }, { kind: "person", id: ID.gus }]),
    item(4, "secret.gif", [{ kind: "person", id: ID.gus }], { private: true }),
    item(5, "loose.webp", []),
  ];

  it("shows the primary person's pictures with their details, and only items it may show", () => {
    expect(groups(data, "photoAlbum", { privatizeLiving: true }, ID.gus)).toEqual([["Gus at ten", "File: |gus.JPG", "Date: |1920", "Description: |In the garden", "Used by: |Gus Kos"]]);
    expect(groups(data, "photoAlbum", {}, ID.gus).map((group) => group[0])).toEqual(["Gus at ten", "nora.png"]);
    const block = build(data, "photoAlbum", {}, ID.gus).model.blocks[0];
    expect(block.type === "groups" && block.groups[0].picture).toEqual({ mediaId: 1, guid: "g1" });
    expect(groups(data, "mediaUsage").map((group) => group[0])).toEqual(["Gus at ten", "letter.pdf", "nora.png", "loose.webp"]);
    expect(groups(data, "mediaUsage", { privatizeLiving: true }).map((group) => group[0])).toEqual(["Gus at ten", "letter.pdf"]);
    const usage = build(data, "mediaUsage").model.blocks[0];
    expect(usage.type === "groups" && usage.groups.some((group) => group.picture)).toBe(false);
  });

  it("shows the chosen media item, or the first when none is chosen", () => {
    expect(groups(data, "mediaItem").map((group) => group[0])).toEqual(["Gus at ten"]);
    expect(groups(data, "mediaItem", { mediaId: 3 }).map((group) => group[0])).toEqual(["nora.png"]);
    expect(groups(data, "mediaItem", { mediaId: 4 })).toEqual([]);
  });
});

describe("the outlines", () => {
  it("writes descendants with spouses, facts and years, a person met again once", () => {
    const data = familyData();
    expect(outline(data, "outline", { generations: 3, includeFacts: false, includeYears: true }, ID.carl)).toEqual([
      "1 Carl Kos (1880-1950)",
      ".+ Erin Lis (1885-1915)",
      "..2 Gus Kos (1910-1990)",
      "...+ Mia Wro (1912-1992)",
      "....3 Nora Kos (1960-)",
      ".....+ Rob Gaj (1958-2020)",
      "..2 Hana Kos (1912-1999)",
      "...+ Walt Wro (1915-1990)",
      "....3 Zed Wro (1945-2011)",
      ".+ Fay Mak (1890-1970)",
      "..2 Ivan Kos (1920-2000)",
    ]);
    expect(outline(data, "outline", { generations: 2, includeSpouses: true, indentChar: "-", startGeneration: 0, privatizeLiving: true }, ID.gus)).toEqual([
      "0 Gus Kos b: 1910, d: 1990",
      "-+ Mia Wro b: 1912, m: 05 Jun 1935 in Kraków, d: 1992",
      "--1 Living",
      "---+ Rob Gaj b: 1958, d: 2020",
    ]);
    // Nora made a child of her own: she is met again.
    data.people.find((person) => person.id === ID.nora)!.children!.push({ person: { id: ID.nora }, relationship_id: 107 });
    expect(outline(data, "outline", { generations: 4, includeSpouses: false, includeFacts: false, generationNumbers: false }, ID.nora)).toEqual(["Nora Kos", ".. Sam Gaj", ".. Nora Kos (see above)"]);
  });

  it("writes ancestors through the preferred parents, never one twice on a line", () => {
    expect(outline(familyData(), "outlineAncestor", { generations: 3 }, ID.gus)).toEqual([
      "1 Gus Kos b: 1910 d: 1990",
      "..2 Carl Kos b: 1880 d: 1950",
      "....3 Adam Kos b: 12 Mar 1850 d: 1920",
      "....3 Beth Nowak b: 1855 d: 1930",
      "..2 Erin Lis b: 1885 d: 1915",
      "....3 Gwen Lis b: 1860 d: 1930",
    ]);
    expect(outline(familyData(), "outlineAncestor", { generations: 1, includeFacts: false, generationNumbers: false }, ID.gus)).toEqual(["Gus Kos"]);
  });
});
