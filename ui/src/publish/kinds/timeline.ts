// The Timeline Report: the primary person's facts and those of their couples, in date order,
// with the year and age at each.
import type { ReportFact } from "../reportData";
import { preferredFact } from "../reportModel";
import { coupleLabel, dateOrderKey, dateParts, dividerStyle, factName, factText, joinedText, storedDate, table, type KindBuild, type KindContext } from "./shared";

const EXACT = /^\d{1,2} [A-Z]{3} \d{3,4}$/i;

// Years between a birth and an event; "~" marks an age from inexact dates.
export function ageAt(birth: string, event: string): string {
  const born = dateParts(birth);
  const at = dateParts(event);
  if (born.year === undefined || at.year === undefined) return "";
  let age = at.year - born.year;
  const dayAndMonth = born.day !== undefined && born.month !== undefined && at.day !== undefined && at.month !== undefined;
  if (dayAndMonth && (at.month! < born.month! || (at.month === born.month && at.day! < born.day!))) age -= 1;
  if (age < 0) return "";
  return EXACT.test(birth.trim()) && EXACT.test(event.trim()) ? `age ${age}` : `age ~${age}`;
}

function writtenYear(text: string): string {
  return /\d{3,4}(?:\/\d{1,2})?(?!\d)/.exec(text)?.[0] ?? "";
}

export function timelineReport(context: KindContext): KindBuild {
  const primary = context.primary;
  const columns = ["Yr/Age", "Event", "Date/Place/Description"];
  const divider = dividerStyle(context, false);
  if (!primary || primary.masked) return { blocks: [table(columns, [], { divider })] };
  const facts: ReportFact[] = [...primary.facts];
  for (const kin of primary.spouses) {
    const couple = context.model.couples.get(kin.coupleId);
    if (couple && coupleLabel(context, couple) !== null) facts.push(...couple.facts);
  }
  const unique = [...new Map(facts.map((fact) => [fact.id, fact])).values()];
  unique.sort((a, b) => dateOrderKey(storedDate(a)) - dateOrderKey(storedDate(b)) || a.id - b.id);
  const birth = storedDate(preferredFact(primary.facts, "BIRT"));
  const rows = unique.map((fact) => {
    const date = storedDate(fact);
    return {
      cells: [
        joinedText(" / ", writtenYear(date), fact.tag === "BIRT" ? "" : ageAt(birth, date)),
        factName(fact),
        joinedText(" — ", factText(fact, context.prefs), fact.description),
      ],
    };
  });
  return { blocks: [table(columns, rows, { divider })] };
}
