import { describe, expect, it } from "vitest";
import { effectiveValues, keepSharedValues, missingFields, reminders, saveProblem, NOT_LOADED, GUIDED_INCOMPLETE, type EffectiveInput } from "./editorRules";
import { EMPTY_GUIDANCE, type SourceTemplate, type TemplateField } from "./model";

const field = (key: string, over: Partial<TemplateField> = {}): TemplateField => ({ key, label: key.toUpperCase(), field_type: "text", ...over });
const template = (fields: TemplateField[]): SourceTemplate => ({ id: "t", name: "T", category: "C", fields, bibliography_format: "{title}" });
const SOURCE = { id: 1, title: "Register", author: "Church", publisher_name: "Society", publisher_location: "York", publish_date: "1900", repository_id: 5 };
const base = (over: Partial<EffectiveInput>): EffectiveInput => ({
  template: null,
  own: {},
  shared: {},
  source: SOURCE,
  repository: { id: 5, name: "Archive" },
  detail: "p. 3",
  text: "quote",
  webAddress: "https://x.example",
  ...over,
});

describe("the editor's effective values", () => {
  it("keeps a per-citation value of its own over the source's, and takes the source's elsewhere", () => {
    const values = effectiveValues(
      base({
        template: template([field("volume", { citation_specific: true }), field("series"), field("url", { citation_specific: true })]),
        own: { volume: "4", series: "mine", extra: "kept" },
        shared: { volume: "1", series: "shared", blank: "  " },
      }),
    );
    expect(values).toEqual({
      volume: "4",
      series: "shared",
      extra: "kept",
      title: "Register",
      author: "Church",
      publisher: "Society",
      publisher_location: "York",
      publisher_place: "York",
      published_date: "1900",
      repository: "Archive",
      page: "p. 3",
      text: "quote",
      url: "https://x.example",
    });
  });

  it("takes the source's value for a per-citation field the citation leaves blank, and no url without its field", () => {
    const values = effectiveValues(base({ template: template([field("volume", { citation_specific: true })]), own: { volume: " " }, shared: { volume: "1" } }));
    expect(values.volume).toBe("1");
    expect(values).not.toHaveProperty("url");
  });

  it("misses the required fields that neither a value nor a default fills", () => {
    const fields = [field("a", { required: true }), field("b", { required: true, default: "x" }), field("c", { required: true }), field("d")];
    expect(missingFields(template(fields), { a: " ", c: "set" })).toEqual(["A"]);
    expect(missingFields(null, {})).toEqual([]);
  });
});

describe("the reminders before saving", () => {
  const guidance = { ...EMPTY_GUIDANCE };
  it.each([
    ["no source: only that", { source: null }, ["Choose or add a source to begin."]],
    [
      "a bare source and nothing typed",
      { source: { id: 2, title: "Bare" }, repository: null, detail: "", webAddress: "" },
      [
        "Add the author or creating agency if known.",
        "Check the source date; include the record date in the specific record field if needed.",
        "Identify the person or entry and its page, image, or record number.",
        "Record the archive, library, website, or current holder.",
      ],
    ],
    [
      "an address without access date or website, and an image without its original",
      { webAddress: "https://x", guidance: { ...guidance, consulted: "image" } },
      [
        "Add the date you consulted this online source.",
        "Add the website name so the source remains recognizable if the URL changes.",
        "Check the original record reference: jurisdiction, collection, volume, and page.",
      ],
    ],
    ["everything present", { webAddress: "" }, []],
  ])("%s", (_case, over, expected) => {
    expect(reminders({ source: SOURCE, repository: { id: 5, name: "Archive" }, detail: "p. 1", webAddress: "", guidance, ...over })).toEqual(expected);
  });
});

describe("the save checks", () => {
  const ready = { loaded: true, missing: [], guidedTab: true, detail: "p. 1", consulted: "image" };
  it.each([
    ["not loaded", { loaded: false }, NOT_LOADED],
    ["missing fields", { missing: ["Volume", "Page"] }, "Complete template fields: Volume, Page."],
    ["guided without a kind", { consulted: "" }, GUIDED_INCOMPLETE],
    ["guided with a blank detail", { detail: " " }, GUIDED_INCOMPLETE],
    ["the source tab without either", { guidedTab: false, detail: "", consulted: "" }, null],
    ["ready", {}, null],
  ])("%s", (_case, over, expected) => {
    expect(saveProblem({ ...ready, ...over })).toBe(expected);
  });

});

describe("a change of template", () => {
  it("keeps only the values of the new template's shared fields", () => {
    const next = template([field("b"), field("a", { citation_specific: true })]);
    expect(keepSharedValues({ a: "1", b: "2" }, next)).toEqual({ b: "2" });
    expect(keepSharedValues({ a: "1", b: "2" }, null)).toEqual({});
  });
});
