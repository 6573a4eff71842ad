// The relationship chart: the shortest blood path between Relation from (B) and Relation to (A)
// through their nearest common ancestor, found breadth first through every parent set (the
// shortest total distance, then the fewest generations up from B). The ancestor, with their
// partner beside them when both lines descend from the couple, stands at the top, and the two
// lines of descent go down in columns below.
import type { ChartBox, ChartLine, ChartText } from "../chartModel";
import { bloodTerm } from "../kinship";
import type { ChartPerson, PeopleIndex } from "../peopleIndex";
import { finishSheet, type LayoutInput } from "./layoutInput";
import { elbow } from "./treePlacement";

// Each ancestor's distance and the child through whom it was reached first.
function ancestry(index: PeopleIndex, start: number): Map<number, { distance: number; child: number | null }> {
  const found = new Map<number, { distance: number; child: number | null }>([[start, { distance: 0, child: null }]]);
  let row = [start];
  for (let distance = 1; row.length > 0; distance += 1) {
    const next: number[] = [];
    for (const id of row) {
      for (const set of index.people.get(id)?.parentSets ?? []) {
        for (const parent of [set.father, set.mother]) {
          if (parent === null || found.has(parent) || !index.people.has(parent)) continue;
          found.set(parent, { distance, child: id });
          next.push(parent);
        }
      }
    }
    row = next;
  }
  return found;
}

export interface RelationPath {
  ancestor: number;
  partner: number | null;
  // From the ancestor's child down to each person (empty when the person is the ancestor).
  fromLine: number[];
  toLine: number[];
  half: boolean;
}

function lineDown(found: Map<number, { child: number | null }>, ancestor: number): number[] {
  const line: number[] = [];
  for (let step = found.get(ancestor)!.child; step !== null; step = found.get(step)!.child) line.push(step);
  return line;
}

function couplesOf(person: ChartPerson | undefined, parent: number): Set<number> {
  return new Set((person?.parentSets ?? []).filter((set) => set.father === parent || set.mother === parent).map((set) => set.coupleId));
}

export function relationPath(index: PeopleIndex, from: number, to: number): RelationPath | null {
  const [up, down] = [ancestry(index, from), ancestry(index, to)];
  let best: { id: number; total: number; up: number } | null = null;
  for (const [id, reached] of up) {
    const other = down.get(id);
    if (!other) continue;
    const total = reached.distance + other.distance;
    if (!best || total < best.total || (total === best.total && reached.distance < best.up)) best = { id, total, up: reached.distance };
  }
  if (!best) return null;
  const fromLine = lineDown(up, best.id);
  const toLine = lineDown(down, best.id);
  // The couple both lines come from, whose other partner stands beside the ancestor.
  const [fromChild, toChild] = [index.people.get(fromLine[0]), index.people.get(toLine[0])];
  let partner: number | null = null;
  let half = false;
  if (fromChild && toChild) {
    const shared = [...couplesOf(fromChild, best.id)].filter((couple) => couplesOf(toChild, best.id).has(couple));
    const set = fromChild.parentSets.find((entry) => shared.includes(entry.coupleId));
    partner = set ? (set.father === best.id ? set.mother : set.father) : null;
    half = !set || partner === null;
  } else {
    const child = fromChild ?? toChild;
    const set = child?.parentSets.find((entry) => entry.father === best!.id || entry.mother === best!.id);
    partner = set ? (set.father === best.id ? set.mother : set.father) : null;
  }
  return { ancestor: best.id, partner, fromLine, toLine, half };
}

const capitalised = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

export function headline(index: PeopleIndex, from: number, to: number, path: RelationPath | null): string {
  const [a, b] = [index.people.get(to)!.name, index.people.get(from)!.name];
  if (from === to) return `${a} is the same person as ${b}`;
  if (!path) return `${a} is not related to ${b}`;
  const term = bloodTerm(path.fromLine.length, path.toLine.length, path.half, index.people.get(to)!.sex);
  return `${a} is the ${term} of ${b}`;
}

export function relationshipChart(input: LayoutInput) {
  const { index, options, fonts, spacing, measurer } = input;
  const from = options.relationFrom!;
  const to = input.primaryId;
  const path = from === to ? { ancestor: to, partner: null, fromLine: [], toLine: [], half: false } : relationPath(index, from, to);
  const notes: string[] = [];
  const boxes: ChartBox[] = [];
  const lines: ChartLine[] = [];
  const texts: ChartText[] = [];
  const title = headline(index, from, to, path);
  texts.push({ text: title, element: "label", x: 0, y: -2 * fonts.label.size, anchor: "middle" });
  if (path) {
    const upFrom = path.fromLine.length;
    const term = (id: number, up: number, down: number) => capitalised(bloodTerm(up, down, path.half && up > 0 && down > 0, index.people.get(id)?.sex ?? ""));
    const make = (id: number, label: string) => {
      const box = measurer.box({ person: index.people.get(id) ?? null, primary: id === to });
      return { box, label };
    };
    const top = make(path.ancestor, term(path.ancestor, upFrom, 0));
    const partner = path.partner !== null ? make(path.partner, term(path.partner, upFrom, 0)) : null;
    // B's line on the left, each one generation nearer B; A's on the right, down to A.
    const fromColumn = path.fromLine.map((id, at) => make(id, term(id, upFrom - (at + 1), 0)));
    const toColumn = path.toLine.map((id, at) => make(id, term(id, upFrom, at + 1)));
    const rowDepth = Math.max(...[top, partner, ...fromColumn, ...toColumn].filter((entry) => entry !== null).map((entry) => entry!.box.height));
    const step = rowDepth + spacing.generation + (options.relationshipLabels ? fonts.label.size * 1.4 : 0);
    const columnGap = spacing.family * 2;
    const width = Math.max(...[...fromColumn, ...toColumn].map((entry) => entry.box.width), 0);
    const both = fromColumn.length > 0 && toColumn.length > 0;
    const columnCentre = (left: boolean) => (both ? (left ? -1 : 1) * (width / 2 + columnGap / 2) : 0);
    const place = (entry: { box: ChartBox; label: string }, centre: number, row: number) => {
      entry.box.x = centre - entry.box.width / 2;
      entry.box.y = row * step;
      boxes.push(entry.box);
      if (options.relationshipLabels && entry.label) texts.push({ text: entry.label, element: "label", x: centre, y: entry.box.y - 3, anchor: "middle" });
    };
    const gap = spacing.spouse;
    const topWidth = top.box.width + (partner ? gap + partner.box.width : 0);
    place(top, -topWidth / 2 + top.box.width / 2, 0);
    if (partner) {
      place(partner, topWidth / 2 - partner.box.width / 2, 0);
      const x = top.box.x + top.box.width + gap / 2;
      lines.push({ points: [[top.box.x + top.box.width, top.box.y + top.box.height / 2], [partner.box.x, top.box.y + top.box.height / 2]], style: "dotted" });
      lines.push({ points: [[x, top.box.y], [x, top.box.y + top.box.height]], style: "dotted" });
    }
    const coupleCentre = partner ? top.box.x + top.box.width + gap / 2 : top.box.x + top.box.width / 2;
    const columns = [
      [fromColumn, columnCentre(true)],
      [toColumn, columnCentre(false)],
    ] as const;
    for (const [column, centre] of columns) column.forEach((entry, at) => place(entry, centre, at + 1));
    const firsts = columns.filter(([column]) => column.length > 0).map(([column, centre]) => [centre, column[0].box.y] as [number, number]);
    if (firsts.length > 0) lines.push(...elbow([coupleCentre, top.box.y + top.box.height], top.box.y + rowDepth + spacing.generation / 2, firsts, true));
    for (const [column, centre] of columns) {
      for (let at = 1; at < column.length; at += 1) lines.push({ points: [[centre, column[at - 1].box.y + column[at - 1].box.height], [centre, column[at].box.y]] });
    }
    if (options.civilCanon && from !== to) {
      const [up, down] = [path.fromLine.length, path.toLine.length];
      notes.push(`Civil: ${up + down}    Canon: ${Math.max(up, down)}`);
    }
    const bottom = Math.max(...boxes.map((box) => box.y + box.height));
    notes.forEach((text, at) => texts.push({ text, element: "label", x: 0, y: bottom + (at + 2) * fonts.label.size * 1.4, anchor: "middle" }));
  }
  const sheet = finishSheet(boxes, lines, texts, fonts);
  return { sheets: [sheet], headline: title, notes, boxCount: boxes.length };
}
