// A person's story drafted from the tree under the book's privacy options: "Life" (the narrative
// sentences), "Family" (parents and the children with each partner), "Notes" and "Pictures and
// documents"; a person with none of them gets their name alone.
import type { DatePreferences } from "../../format/dateDisplay";
import { narrativeInputs } from "../kinds/narratives";
import { parentsSentence, personSentences, type NarrativeInputs } from "../narrative";
import type { ReportData } from "../reportData";
import type { ModelPerson, PeopleModel } from "../reportModel";
import type { ReportOptions } from "../reportOptions";
import type { StorySection } from "./bookModel";

export const HIDDEN_STORY = "That person is hidden by the book's privacy options, so there is no story to add.";

const COUNT_WORDS = ["no", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven", "twelve"];

export const countWord = (count: number) => COUNT_WORDS[count] ?? String(count);

export function listed(names: readonly string[]): string {
  if (names.length <= 1) return names.join("");
  return `${names.slice(0, -1).join(", ")} and ${names.at(-1)}`;
}

export interface Story {
  title: string;
  sections: StorySection[];
}

const firstName = (person: ModelPerson) => (person.masked ? person.name : person.given || person.name);

// One sentence per partner (and one for children without a second parent).
function familyLines(inputs: NarrativeInputs, person: ModelPerson): string[] {
  const people = inputs.model.people;
  const couples = new Map<number, number | null>();
  for (const kin of person.spouses) couples.set(kin.coupleId, kin.id);
  for (const kin of person.children) if (!couples.has(kin.coupleId)) couples.set(kin.coupleId, null);
  return [...couples].map(([coupleId, partnerId]) => {
    const partner = partnerId === null ? undefined : people.get(partnerId);
    const children = [...new Set(person.children.filter((kin) => kin.coupleId === coupleId).map((kin) => kin.id))].flatMap((id) => {
      const child = people.get(id);
      return child ? [firstName(child)] : [];
    });
    const who = partner ? `${firstName(person)} and ${partner.name}` : firstName(person);
    const noun = children.length === 1 ? "child" : "children";
    return `${who} had ${countWord(children.length)} ${noun}${children.length > 0 ? `: ${listed(children)}` : ""}.`;
  });
}

function mediaLines(data: ReportData, person: ModelPerson, includePrivate: boolean): string[] {
  return (data.media ?? []).flatMap((media) => {
    if (media.private && !includePrivate) return [];
    if (!(media.links ?? []).some((link) => link.kind === "person" && link.id === person.id && !link.private)) return [];
    const name = (media.caption ?? "").trim() || media.file_name;
    const date = (media.date_text ?? "").trim();
    const description = (media.description ?? "").trim();
    return [`- ${name}${date ? ` (${date})` : ""}${description ? `: ${description}` : ""}`];
  });
}

// The story of a person the book shows, or null for one it hides or masks.
export function draftStory(data: ReportData, model: PeopleModel, personId: number, options: ReportOptions, currentYear: number, prefs: DatePreferences): Story | null {
  const person = model.people.get(personId);
  if (!person || person.masked) return null;
  const storyOptions = { ...options, includeSources: false };
  const inputs = narrativeInputs({ data, model, included: [], includedIds: new Set(), primary: person, options: storyOptions, currentYear, prefs });
  const parents = parentsSentence(inputs, person);
  const notes = (person.record.notes ?? []).filter((note) => options.includePrivate || !note.private).map((note) => note.text.trim());
  const candidates: [string, string[], string][] = [
    ["Life", personSentences(inputs, person), " "],
    ["Family", [...(parents ? [parents] : []), ...familyLines(inputs, person)], "\n"],
    ["Notes", notes.filter(Boolean), "\n\n"],
    ["Pictures and documents", mediaLines(data, person, options.includePrivate), "\n"],
  ];
  const sections = candidates.flatMap(([title, lines, joiner]) => (lines.length > 0 ? [{ title, text: lines.join(joiner) }] : []));
  return { title: `The Story of ${person.name}`, sections: sections.length > 0 ? sections : [{ title: "Life", text: `${person.name}.` }] };
}
