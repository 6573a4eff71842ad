// The LDS ordinance reports: every ordinance of the included people and labelled couples, and
// one summary row a person.
import { yearOf } from "../../format/dateDisplay";
import type { ReportFact } from "../reportData";
import type { ModelPerson } from "../reportModel";
import { coupleLabel, factName, factText, includedCouples, joinedText, table, type KindBuild, type KindContext } from "./shared";

const ORDINANCES = new Set(["BAPL", "CONL", "WAC", "_WAC", "INIL", "_INIT", "ENDL", "SLGC", "SLGS"]);

function ordinanceRow(context: KindContext, name: string, fact: ReportFact) {
  return { cells: [name, factName(fact), factText(fact, context.prefs), joinedText(" — ", fact.status, fact.description)] };
}

export function ldsOrdinancesReport(context: KindContext): KindBuild {
  const rows: { cells: string[]; personId?: number }[] = context.included.flatMap((person) =>
    person.facts.filter((fact) => ORDINANCES.has(fact.tag)).map((fact) => ({ ...ordinanceRow(context, person.name, fact), personId: person.id })),
  );
  for (const couple of includedCouples(context)) {
    if (coupleLabel(context, couple) === null) continue;
    const first = context.model.people.get(couple.partners[0])!;
    rows.push(...couple.facts.filter((fact) => ORDINANCES.has(fact.tag)).map((fact) => ordinanceRow(context, first.name, fact)));
  }
  return { blocks: [table(["Name", "Ordinance", "Date / Place", "Status / Description"], rows)] };
}

function statuses(facts: ReportFact[]): string {
  if (facts.length === 0) return "—";
  return facts
    .map((fact) => (fact.status ?? "").trim() || ((fact.date_raw ?? fact.date?.display ?? "").trim() ? "Dated" : "Recorded"))
    .join("; ");
}

const SUMMARY_COLUMNS: [string, string[]][] = [
  ["B", ["BAPL"]],
  ["C", ["CONL"]],
  ["I", ["_INIT", "INIL", "WAC", "_WAC"]],
  ["E", ["ENDL"]],
  ["P", ["SLGC"]],
];

function summaryRow(context: KindContext, person: ModelPerson) {
  const spouses = person.spouses.map((kin) => context.model.people.get(kin.id)?.name ?? "").filter(Boolean);
  if (person.masked) return { cells: [person.name, "", spouses.join("; "), "", "", "", "", "", ""], personId: person.id };
  const sealings = person.spouses.flatMap((kin) => {
    const couple = context.model.couples.get(kin.coupleId);
    return couple && coupleLabel(context, couple) !== null ? couple.facts.filter((fact) => fact.tag === "SLGS") : [];
  });
  const years = [yearOf(person.birth), yearOf(person.death)];
  const lifespan = years.every((year) => year === undefined) ? "" : years.map((year) => year ?? "").join("–");
  return {
    cells: [
      person.name,
      lifespan,
      spouses.join("; "),
      ...SUMMARY_COLUMNS.map(([, tags]) => statuses(person.facts.filter((fact) => tags.includes(fact.tag)))),
      statuses(sealings),
    ],
    personId: person.id,
  };
}

export function ldsSummaryReport(context: KindContext): KindBuild {
  const rows = context.included.map((person) => summaryRow(context, person));
  const narrow = (label: string) => ({ label, width: "0.6fr", align: "center" as const });
  const columns = [{ label: "Name", width: "3fr" }, { label: "Lifespan", width: "1.5fr", made: true }, { label: "Spouse", width: "3fr" }, ...[...SUMMARY_COLUMNS.map(([label]) => label), "S"].map(narrow)];
  return { blocks: [table(columns, rows)] };
}
