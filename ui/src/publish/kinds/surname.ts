// The Surname Report: how many people bear each surname, by sex, and the years their facts span.
import { yearOf } from "../../format/dateDisplay";
import { table, isFemale, isMale, dividerStyle, storedDate, type KindBuild, type KindContext } from "./shared";

interface Tally {
  surname: string;
  count: number;
  male: number;
  female: number;
  earliest?: number;
  latest?: number;
}

const collator = new Intl.Collator("en");

export function surnameReport(context: KindContext): KindBuild {
  const tallies = new Map<string, Tally>();
  for (const person of context.included) {
    if (person.masked) continue;
    const surname = person.surname || "[unknown]";
    let tally = tallies.get(surname);
    if (!tally) {
      tally = { surname, count: 0, male: 0, female: 0 };
      tallies.set(surname, tally);
    }
    tally.count += 1;
    if (isMale(person)) tally.male += 1;
    else if (isFemale(person)) tally.female += 1;
    for (const fact of person.facts) {
      const year = yearOf(storedDate(fact));
      if (year === undefined) continue;
      tally.earliest = Math.min(tally.earliest ?? year, year);
      tally.latest = Math.max(tally.latest ?? year, year);
    }
  }
  const sorted = [...tallies.values()].sort(
    (a, b) => (context.options.sortByCount ? b.count - a.count : 0) || collator.compare(a.surname, b.surname),
  );
  const rows = sorted.map((tally) => ({
    cells: [tally.surname, String(tally.count), String(tally.male), String(tally.female), String(tally.earliest ?? ""), String(tally.latest ?? "")],
  }));
  if (rows.length > 0) {
    const sum = (field: "count" | "male" | "female") => String(sorted.reduce((total, tally) => total + tally[field], 0));
    rows.push({ cells: ["Totals:", sum("count"), sum("male"), sum("female"), "", ""], totals: true } as (typeof rows)[number]);
  }
  const centred = (label: string) => ({ label, align: "center" as const });
  const columns = [{ label: "Surname", width: "30%" }, ...["Count", "Male", "Female", "Earliest", "Most recent"].map(centred)];
  return { titleRule: false, blocks: [table(columns, rows, { header: "boxed", divider: dividerStyle(context, false) })] };
}
