// Small report data sets for the report tests: people, couples and facts by a few fields each.
import { DEFAULT_DATE_PREFERENCES } from "../format/dateDisplay";
import type { FakeShell } from "./fakeShell";
import type { ReportCouple, ReportData, ReportFact, ReportPerson, TreeLoad } from "../publish/reportData";
import { buildReport } from "../publish/buildReport";
import { defaultOptions, type ReportOptions } from "../publish/reportOptions";

export const CURRENT_YEAR = 2026;
let nextFact = 1000;

export function fact(tag: string, date = "", extra: Partial<ReportFact> = {}): ReportFact {
  nextFact += 1;
  return { id: nextFact, tag, name: extra.name ?? tag, date: { display: date }, date_raw: date, ...extra };
}

export interface PersonSpec {
  id: number;
  given?: string;
  surname?: string;
  sex?: string;
  private?: boolean;
  facts?: ReportFact[];
  reference?: string;
}

export interface CoupleSpec {
  id: number;
  partners: [number | null, number | null];
  children?: number[];
  facts?: ReportFact[];
  status?: string;
  nature?: string;
  private?: boolean;
}

// People and couples with their links filled in both ways, as the snapshot carries them.
export function reportData(people: PersonSpec[], couples: CoupleSpec[] = [], more: Partial<ReportData> = {}): ReportData {
  const records = new Map<number, ReportPerson>(
    people.map((spec) => [
      spec.id,
      {
        id: spec.id,
        sex: spec.sex ?? "U",
        private: spec.private ?? false,
        names: [{ given: spec.given ?? "", surname: spec.surname ?? "", preferred: true }],
        facts: spec.facts ?? [],
        parents: [],
        spouses: [],
        children: [],
        auto_reference: spec.reference ?? null,
      },
    ]),
  );
  const summary = (id: number) => ({ id, display_name: "", sex: records.get(id)?.sex ?? "U" });
  const coupleRecords: ReportCouple[] = couples.map((spec) => {
    const [first, second] = spec.partners;
    for (const [self, other] of [
      [first, second],
      [second, first],
    ]) {
      if (self !== null && other !== null) records.get(self)?.spouses?.push({ person: summary(other), relationship_id: spec.id });
    }
    for (const child of spec.children ?? []) {
      for (const parent of spec.partners) {
        if (parent === null) continue;
        records.get(child)?.parents?.push({ person: summary(parent), relationship_id: spec.id, nature: "birth" });
        records.get(parent)?.children?.push({ person: summary(child), relationship_id: spec.id });
      }
    }
    return {
      id: spec.id,
      person1_id: first,
      person2_id: second,
      status: spec.status ?? "",
      nature: spec.nature ?? "",
      private: spec.private ?? false,
      facts: spec.facts ?? [],
    };
  });
  return { people: [...records.values()], couples: coupleRecords, citations: [], preferred_parents: [], ...more };
}

export function options(changes: Partial<ReportOptions> = {}): ReportOptions {
  return { ...defaultOptions(CURRENT_YEAR), ...changes };
}

export function build(data: ReportData, kind: string, changes: Partial<ReportOptions> = {}, primaryId: number | null = null) {
  return buildReport(data, { kind, options: options(changes), primaryId, currentYear: CURRENT_YEAR, prefs: DEFAULT_DATE_PREFERENCES });
}

// The cells of a model's first table (or the one at `index`).
export function cells(data: ReportData, kind: string, changes: Partial<ReportOptions> = {}, primaryId: number | null = null, index = 0): string[][] {
  const block = build(data, kind, changes, primaryId).model.blocks[index];
  return block?.type === "table" ? block.rows.map((row) => row.cells) : [];
}

// The data as the page hands it to an engine: the snapshot as the JSON text of one part.
export function treeLoad(data: ReportData): TreeLoad {
  return { snapshot: [JSON.stringify(data)], supplement: {}, bibliography: [] };
}

// Makes the fake shell answer the snapshot's reading with `snapshot()`, kept as one part.
export function answerSnapshot(fake: FakeShell, snapshot: () => unknown): void {
  fake.answer("report_snapshot_parts", () => ({ handle: 1, parts: 1 }));
  fake.answer("report_snapshot_part", () => snapshot());
}
