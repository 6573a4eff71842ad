// The extended family chart: everyone connected to the primary person through parents and
// children, from the ancestor generations above to the descendant generations below, drawn as
// families of couples and children that start at the people whose parents are not shown. With
// "Include all individuals" the people not connected follow as further families below. Families
// are packed as close as their rows allow.
import type { ChartBox, ChartLine } from "../chartModel";
import { MAX_BOXES, tooManyBoxes } from "../limits";
import type { PeopleIndex } from "../peopleIndex";
import { finishSheet, type LayoutInput } from "./layoutInput";
import { clearance, elbow, mergeContour, packRows, rowPositions, type Contour } from "./treePlacement";

interface Family {
  personId: number;
  row: number;
  members: ChartBox[];
  // Which member each child family hangs from (0 the person).
  children: { family: Family; from: number }[];
  centre: number;
  across: number;
}

// Rows of the people connected to `start`, within the generations asked for; the people added.
function connected(index: PeopleIndex, start: number, up: number, down: number, row0: number, rows: Map<number, number>): number[] {
  rows.set(start, row0);
  const added = [start];
  const queue = [start];
  while (queue.length > 0) {
    const id = queue.shift()!;
    const row = rows.get(id)!;
    const person = index.people.get(id)!;
    const parents = person.parentSets.flatMap((set) => [set.father, set.mother]).filter((other): other is number => other !== null);
    const children = [...person.children.values()].flat();
    for (const [others, next] of [[parents, row - 1], [children, row + 1]] as const) {
      if (next < row0 - up || next > row0 + down) continue;
      for (const other of others) {
        if (rows.has(other) || !index.people.has(other)) continue;
        rows.set(other, next);
        queue.push(other);
        added.push(other);
      }
    }
  }
  return added;
}

function placeAll(family: Family, origin: number, out: Family[]): void {
  family.centre += origin;
  out.push(family);
  for (const child of family.children) placeAll(child.family, family.centre, out);
}

export function extendedFamilyChart(input: LayoutInput) {
  const { index, options, measurer, spacing, fonts } = input;
  const rows = new Map<number, number>();
  connected(index, input.primaryId, options.generations, options.descendantGenerations, 0, rows);
  if (options.includeAllIndividuals) {
    // Each further group starts two rows below everything before it.
    let bottom = Math.max(...rows.values());
    for (const id of index.people.keys()) {
      if (rows.has(id)) continue;
      const added = connected(index, id, Infinity, Infinity, 0, rows);
      const top = Math.min(...added.map((other) => rows.get(other)!));
      for (const other of added) rows.set(other, rows.get(other)! - top + bottom + 2);
      bottom = Math.max(...added.map((other) => rows.get(other)!));
      if (rows.size > MAX_BOXES) break;
    }
  }
  if (rows.size > MAX_BOXES) throw tooManyBoxes(rows.size, false);
  const drawn = new Set<number>();
  const box = (id: number, coupleId?: number) => {
    const made = measurer.box({ person: index.people.get(id) ?? null, coupleId, primary: id === input.primaryId });
    made.duplicate = drawn.has(id);
    drawn.add(id);
    return made;
  };
  const familyOf = (id: number): Family => {
    const person = index.people.get(id)!;
    const again = drawn.has(id);
    const members = [box(id)];
    const family: Family = { personId: id, row: rows.get(id)!, members, children: [], centre: 0, across: 0 };
    if (!again) {
      const spouses = person.spouses.filter((spouse) => rows.has(spouse.personId) && rows.get(spouse.personId) === family.row);
      const shown = new Map<number, number>();
      for (const spouse of spouses) {
        if (shown.has(spouse.coupleId)) continue;
        shown.set(spouse.coupleId, members.length);
        members.push(box(spouse.personId, spouse.coupleId));
      }
      const couples = [...person.children.keys()].sort((a, b) => (shown.get(a) ?? 0) - (shown.get(b) ?? 0));
      const hang = (children: readonly number[], from: number, again: boolean) => {
        for (const child of children) {
          if (rows.get(child) !== family.row + 1 || (drawn.has(child) && !again)) continue;
          family.children.push({ family: familyOf(child), from });
        }
      };
      for (const coupleId of couples) hang(person.children.get(coupleId) ?? [], shown.get(coupleId) ?? 0, shown.has(coupleId));
      // A spouse's children with someone not shown hang from the spouse.
      for (const [coupleId, at] of shown) {
        const spouse = index.people.get(members[at].personId!)!;
        for (const [other, children] of spouse.children) if (other !== coupleId && !person.children.has(other)) hang(children, at, false);
      }
    }
    family.across = members.reduce((sum, member, at) => sum + member.width + (at > 0 ? spacing.spouse : 0), 0);
    return family;
  };
  // Families start at the people with no parent shown, topmost first.
  const founders = [...rows.keys()].filter((id) => !index.people.get(id)!.parentSets.some((set) => [set.father, set.mother].some((parent) => parent !== null && rows.get(parent) === rows.get(id)! - 1)));
  founders.sort((a, b) => rows.get(a)! - rows.get(b)! || a - b);
  const trees: Family[] = [];
  for (const id of founders) if (!drawn.has(id)) trees.push(familyOf(id));
  // Anyone still left out (reached only through a family drawn elsewhere) starts a family of their own.
  for (const id of rows.keys()) if (!drawn.has(id)) trees.push(familyOf(id));
  const families: Family[] = [];
  const forest: Contour = new Map();
  const kidsOf = (family: Family) => family.children.map((child) => child.family);
  for (const tree of trees) {
    const contour = packRows(tree, kidsOf, () => spacing.box);
    const offset = Math.max(0, clearance(forest, contour, spacing.family));
    mergeContour(forest, contour, offset);
    placeAll(tree, offset, families);
  }
  const deepest = Math.max(...families.flatMap((family) => family.members.map((member) => member.height)));
  const positions = rowPositions(new Map(families.map((family) => [family.row, deepest])), spacing.generation);
  const boxes: ChartBox[] = [];
  const lines: ChartLine[] = [];
  for (const family of families) {
    let x = family.centre - family.across / 2;
    for (const member of family.members) {
      member.x = x;
      member.y = positions.get(family.row)! - deepest / 2;
      x += member.width + spacing.spouse;
      boxes.push(member);
    }
    for (let at = 1; at < family.members.length; at += 1) {
      const [left, right] = [family.members[at - 1], family.members[at]];
      lines.push({ points: [[left.x + left.width, right.y + Math.min(left.height, right.height) / 2], [right.x, right.y + Math.min(left.height, right.height) / 2]], style: "double" });
    }
    const byMember = new Map<number, ChartBox[]>();
    for (const child of family.children) byMember.set(child.from, [...(byMember.get(child.from) ?? []), child.family.members[0]]);
    for (const [from, kids] of byMember) {
      const parent = family.members[from];
      const middle = (parent.y + deepest + kids[0].y) / 2;
      lines.push(...elbow([parent.x + parent.width / 2, parent.y + parent.height], middle, kids.map((kid) => [kid.x + kid.width / 2, kid.y]), true));
    }
  }
  return { sheets: [finishSheet(boxes, lines, [], fonts)], boxCount: boxes.length };
}
