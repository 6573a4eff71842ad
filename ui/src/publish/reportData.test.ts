import { describe, expect, it } from "vitest";
import { fact, reportData, treeLoad } from "../testing/reportFixture";
import { joinSnapshot, mergeReportData, pageView, readTreeLoad, type ReportData, type ReportSnapshot } from "./reportData";
import { ReportEngine, type EngineReply } from "./reportEngine";
import { displayNameOf, preferredFact, preferredName } from "./reportModel";
import { factDateText } from "./privacy";
import { personChoices } from "./ReportView";

// Person 1 has a second, preferred name and more facts than a picker shows; 2 is private.
const tree: ReportData = (() => {
  const data = reportData(
    [
      { id: 1, given: "Jan", surname: "Nowak", sex: "M", facts: [fact("BIRT", "1850"), fact("OCCU"), fact("DEAT", "1920"), fact("BIRT", "1851", { preferred: true })] },
      { id: 2, given: "Ewa", surname: "Nowak", sex: "F", private: true, facts: [fact("DEAT", "1900")] },
      { id: 3 },
    ],
    [{ id: 10, partners: [1, 2], children: [3] }],
  );
  data.people[0].names = [{ given: "Johann", surname: "Nowak" }, { given: "Jan", surname: "Nowak", prefix: "Dr.", preferred: true }];
  return data;
})();

describe("the tree's data on its way to the engine", () => {
  it("is read in the worker as the page merged it before: supplement, bibliography and tasks", () => {
    const snapshot: ReportSnapshot = { people: tree.people, couples: tree.couples, citations: [], preferred_parents: [] };
    const supplement = { sources: [{ id: 5, title: "Census", bibliography: "Census.", links: [] }], media: [] };
    const bibliography = [{ source_id: 5, text: "Census, 1900.", category: "Census" }];
    const tasks = [{ id: 1, text: "Find the will", priority: 1, complete: false }];
    const read = readTreeLoad({ snapshot: [JSON.stringify(snapshot)], supplement, bibliography, tasks });
    expect(read).toEqual({ ...mergeReportData(snapshot, supplement, bibliography), tasks });
  });

  it("is joined from the snapshot's parts, a list going on from one part into the next", () => {
    const snapshot: ReportSnapshot = { people: tree.people, couples: tree.couples, citations: [{ fact_id: 1 }], preferred_parents: [{ child_id: 3, relationship_id: 10 }] };
    const [first, ...others] = tree.people;
    const parts = [{ people: [first] }, { people: others, couples: tree.couples }, { citations: snapshot.citations }, { preferred_parents: snapshot.preferred_parents }];
    expect(joinSnapshot(parts.map((part) => JSON.stringify(part)))).toEqual(snapshot);
    expect(joinSnapshot([JSON.stringify(snapshot)])).toEqual(snapshot);
  });

  it("answers a text the engine cannot read with the reason, and reads the next load", async () => {
    const replies: EngineReply[] = [];
    const engine = new ReportEngine((reply) => replies.push(reply));
    await engine.handle({ type: "load", id: 1, tree: { snapshot: ['{"people":['], supplement: {}, bibliography: [] } });
    await engine.handle({ type: "load", id: 2, tree: treeLoad(tree) });
    const answers = replies.map((reply) => (reply.type === "loaded" ? [reply.id, reply.view?.people.length ?? null, typeof reply.failure] : reply.type));
    expect(answers).toEqual([
      [1, null, "string"],
      [2, 3, "object"],
    ]);
  });

  it("labels each person the pickers offer by the preferred name's given names and surname", () => {
    const people = [
      { id: 1, names: [{ given: " Jan ", surname: "Nowak " }] },
      { id: 2, names: [{ given: "Ewa", surname: "  " }] },
      { id: 3, names: [{ surname: "Nowak" }] },
      { id: 4, names: [{ given: " ", surname: null }] },
      { id: 5 },
      { id: 6, private: true, names: [{ given: "Secret" }] },
    ];
    const labels = (includePrivate: boolean) => personChoices({ people, couples: [], citations: [], preferred_parents: [] }, includePrivate).map((choice) => choice.label);
    expect(labels(false)).toEqual(["Jan Nowak", "Ewa", "Nowak", "(Unnamed #4)", "(Unnamed #5)"]);
    expect(labels(true)).toEqual(["Jan Nowak", "Ewa", "Nowak", "(Unnamed #4)", "(Unnamed #5)", "Secret"]);
  });

  it("leaves the page what its pickers and titles read, the same as the whole data gives", () => {
    const view = pageView({ ...tree, media: [{ id: 7, file_name: "a.jpg", guid: "g", links: [] }] });
    for (const includePrivate of [false, true]) expect(personChoices(view, includePrivate)).toEqual(personChoices(tree, includePrivate));
    view.people.forEach((person, index) => {
      const whole = tree.people[index];
      expect(displayNameOf(preferredName(person))).toBe(displayNameOf(preferredName(whole)));
      for (const tag of ["BIRT", "DEAT"]) {
        const [kept, all] = [preferredFact(person.facts ?? [], tag), preferredFact(whole.facts ?? [], tag)];
        expect([kept?.id, kept && factDateText(kept)]).toEqual([all?.id, all && factDateText(all)]);
      }
      expect([person.id, person.private, person.sex]).toEqual([whole.id, whole.private, whole.sex]);
    });
    expect(view.media).toEqual([{ id: 7, file_name: "a.jpg", guid: "g", links: [] }]);
    expect([view.couples, view.citations, view.people.map((person) => person.facts?.map((entry) => entry.tag))]).toEqual([[], [], [["BIRT", "DEAT", "BIRT"], ["DEAT"], undefined]]);
  });
});
