import { describe, expect, it } from "vitest";
import { EMPTY_GUIDANCE, litStars, type Guidance, type MasterSource, type Repository } from "./model";
import { accessDate, composedNote, tileText, withGuidance, type NoteCitation } from "./referenceNote";

const SOURCE: MasterSource = { id: 1, title: "Parish register", author: "St Mary", publisher_location: "York", publisher_name: "Record Society", publish_date: "1900", repository_id: 5 };
const BARE: MasterSource = { id: 2, title: "Parish register", author: "St Mary" };
const ARCHIVE: Repository = { id: 5, name: "County Archive" };
const citation = (over: Partial<NoteCitation> = {}): NoteCitation => ({ page: "", comment: "", includeComment: false, webAddress: "", includeWeb: false, guidance: null, ...over });
const guided = (over: Partial<Guidance>): Guidance => ({ ...EMPTY_GUIDANCE, ...over });
const WEB = "https://records.example/1";

describe("the composed reference note", () => {
  it.each<[string, NoteCitation, MasterSource | null, Repository | null, string]>([
    ["without guidance: publication in parentheses, repository before page", citation({ page: "p. 5" }), SOURCE, ARCHIVE, "St Mary, Parish register, (York: Record Society, 1900), County Archive, p. 5."],
    ["with guidance: page before repository", citation({ page: "p. 5", guidance: guided({}) }), SOURCE, ARCHIVE, "St Mary, Parish register, (York: Record Society, 1900), p. 5, County Archive."],
    [
      "guided image online: kind words, website, link and access",
      citation({ webAddress: WEB, includeWeb: true, guidance: guided({ consulted: "image", website: "Records Online", accessed: "1870-03-05" }) }),
      BARE,
      null,
      `St Mary, Parish register; digital image, Records Online, (${WEB} : accessed 5 March 1870).`,
    ],
    ["the web address only without guidance and when included", citation({ webAddress: WEB, includeWeb: true }), BARE, null, `St Mary, Parish register, ${WEB}.`],
    ["a web address left out", citation({ webAddress: WEB }), BARE, null, "St Mary, Parish register."],
    ["call number and included comment", citation({ comment: "Baptism of Anna", includeComment: true }), { ...BARE, call_number: "PR/1" }, null, "St Mary, Parish register, call no. PR/1, Baptism of Anna."],
    ["a comment not included", citation({ comment: "Baptism of Anna" }), BARE, null, "St Mary, Parish register."],
    ["a text already ending in ?", citation({ page: "which entry?" }), { id: 3, title: "Register" }, null, "Register, which entry?"],
    ["guidance citing the original", citation({ guidance: guided({ consulted: "index", original: "Vol. 2, p. 3" }) }), BARE, null, "St Mary, Parish register; database entry or index; citing Vol. 2, p. 3."],
  ])("%s", (_case, note, source, repository, expected) => {
    expect(composedNote(note, source, repository)).toBe(expected);
  });
});

describe("the guidance clause", () => {
  it.each<[string, string, Guidance, string, boolean, string]>([
    ["kind words already in the text, any case", "A Digital Image of the register.", guided({ consulted: "image" }), "", false, "A Digital Image of the register."],
    ["a website already named", "Records Online, register.", guided({ website: "Records Online" }), "", false, "Records Online, register."],
    ["a link already in the text gives the access alone", `Register, ${WEB}.`, guided({ accessed: "2020-01-09" }), WEB, true, `Register, ${WEB}; (accessed 9 January 2020).`],
    ["an access date in another form", "Register.", guided({ accessed: " May 1999 " }), WEB, true, `Register; (${WEB} : accessed May 1999).`],
    ["no access without a link", "Register.", guided({ accessed: "2020-01-09" }), WEB, false, "Register."],
    ["an original record kind has no words", "Register!", guided({ consulted: "original" }), "", false, "Register!"],
    ["no guidance leaves the text", "Register", null as unknown as Guidance, WEB, true, "Register"],
  ])("%s", (_case, text, guidance, web, includeWeb, expected) => {
    expect(withGuidance(text, guidance, web, includeWeb)).toBe(expected);
  });

  it("writes a YYYY-MM-DD date with the month's name and keeps other forms", () => {
    expect([accessDate("2024-11-01"), accessDate("1870-13-05"), accessDate("5/3/1870")]).toEqual(["1 November 2024", "1870-13-05", "5/3/1870"]);
  });
});

describe("a citation's tile and stars", () => {
  const row = { id: 9, master_source_id: 2 };
  it.each([
    ["its own wording first", { ...row, reference_note: "Mine.", footnote: "Foot." }, "Mine."],
    ["the footnote with the guidance clause", { ...row, footnote: "Foot.", guidance: guided({ consulted: "image" }) }, "Foot; digital image."],
    ["the composed note of its source", row, "St Mary, Parish register."],
    ["the page without a known source", { ...row, master_source_id: 77, page_number: "p. 1" }, "p. 1"],
    ["its number at last", { ...row, master_source_id: 77 }, "Source citation #9"],
  ])("shows %s", (_case, citationRow, expected) => {
    expect(tileText(citationRow, [BARE], [])).toBe(expected);
  });

  it("lights none for 0, else one more than the certainty", () => {
    expect([0, 1, 2, 3, 7, null].map(litStars)).toEqual([0, 2, 3, 4, 4, 0]);
  });
});
