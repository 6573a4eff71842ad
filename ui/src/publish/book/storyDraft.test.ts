import { describe, expect, it } from "vitest";
import { DEFAULT_DATE_PREFERENCES } from "../../format/dateDisplay";
import { CURRENT_YEAR, fact, reportData } from "../../testing/reportFixture";
import { buildPeopleModel } from "../reportModel";
import { defaultOptions } from "../reportOptions";
import { countWord, draftStory, listed } from "./storyDraft";

// Tomas (1) and Maria (2) are parents of Ida (3); Tomas and Rosa (4) of three children (5–7);
// Tomas has two notes and a private one, two pictures and two he may not show; 8 has no facts
// at all; 9 is living.
const data = reportData(
  [
    { id: 1, given: "Tomas", surname: "Berg", sex: "M", facts: [fact("BIRT", "1820", { place: "Oslo" }), fact("DEAT", "1880")] },
    { id: 2, given: "Maria", surname: "Lund", sex: "F", facts: [fact("DEAT", "1890")] },
    { id: 3, given: "Ida", surname: "Berg", sex: "F", facts: [fact("DEAT", "1950")] },
    { id: 4, given: "Rosa", surname: "Vik", sex: "F", facts: [fact("DEAT", "1900")] },
    { id: 5, given: "Per", surname: "Berg", facts: [fact("DEAT", "1940")] },
    { id: 6, given: "Kari", surname: "Berg", facts: [fact("DEAT", "1940")] },
    { id: 7, given: "Ole", surname: "Berg", facts: [fact("DEAT", "1940")] },
    { id: 8, given: "Solo", surname: "Alone" },
    { id: 9, given: "Young", surname: "Berg", facts: [fact("BIRT", "2000")] },
    { id: 10, given: "Old", surname: "Berg", facts: [fact("DEAT", "1800")] },
  ],
  [
    { id: 100, partners: [10, null], children: [1] },
    { id: 101, partners: [1, 2], children: [3] },
    { id: 102, partners: [1, 4], children: [5, 6, 7] },
    { id: 103, partners: [9, null] },
  ],
  {
    media: [
      { id: 20, file_name: "farm.jpg", caption: "The farm", date_text: "1870", description: "Where they lived", guid: "a", links: [{ kind: "person", id: 1 }] },
      { id: 21, file_name: "deed.pdf", guid: "b", links: [{ kind: "person", id: 1 }] },
      { id: 22, file_name: "secret.jpg", guid: "c", links: [{ kind: "person", id: 1, private: true }] },
      { id: 23, file_name: "hidden.jpg", guid: "d", private: true, links: [{ kind: "person", id: 1 }] },
    ],
  },
);
data.people[0]!.notes = [
  { id: 1, text: "A fisherman." },
  { id: 2, text: "Owed money.", private: true },
  { id: 3, text: "Sang in the choir." },
];

const options = { ...defaultOptions(CURRENT_YEAR), privatizeLiving: true };
const model = buildPeopleModel({ data, options, currentYear: CURRENT_YEAR, prefs: DEFAULT_DATE_PREFERENCES });
const draft = (id: number) => draftStory(data, model, id, options, CURRENT_YEAR, DEFAULT_DATE_PREFERENCES);

describe("drafting a person's story", () => {
  it("writes Life, Family, Notes and Pictures and documents from the tree", () => {
    const story = draft(1)!;
    expect(story.title).toBe("The Story of Tomas Berg");
    expect(story.sections.map((section) => section.title)).toEqual(["Life", "Family", "Notes", "Pictures and documents"]);
    const [life, family, notes, pictures] = story.sections.map((section) => section.text);
    expect(life).toMatch(/^Tomas Berg was born in 1820 in Oslo\. He died in 1880\./);
    expect(family).toBe(
      ["Tomas Berg was the son of Old Berg.", "Tomas and Maria Lund had one child: Ida.", "Tomas and Rosa Vik had three children: Per, Kari and Ole."].join("\n"),
    );
    expect(notes).toBe("A fisherman.\n\nSang in the choir.");
    expect(pictures).toBe("- The farm (1870): Where they lived\n- deed.pdf");
  });

  it("gives a person with none of them their name, and a hidden or masked person no story", () => {
    const open = { ...options, privatizeLiving: false };
    const openModel = buildPeopleModel({ data, options: open, currentYear: CURRENT_YEAR, prefs: DEFAULT_DATE_PREFERENCES });
    expect(draftStory(data, openModel, 8, open, CURRENT_YEAR, DEFAULT_DATE_PREFERENCES)).toEqual({ title: "The Story of Solo Alone", sections: [{ title: "Life", text: "Solo Alone." }] });
    expect(draft(9)).toBeNull();
    expect(draft(404)).toBeNull();
  });

  it("counts children in words up to twelve and lists them with a final and", () => {
    expect([0, 1, 12, 13].map(countWord)).toEqual(["no", "one", "twelve", "13"]);
    expect([[], ["A"], ["A", "B"], ["A", "B", "C"]].map(listed)).toEqual(["", "A", "A and B", "A, B and C"]);
  });
});
