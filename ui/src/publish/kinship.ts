// Kinship terms of anyone in a tree relative to one person: blood paths through common
// ancestors (half, side, civil and canon distances), then spouses, in-laws and step relations,
// then ties through a spouse. Pure: reports and books hand it the family links they may show.
import type { PeopleModel } from "./reportModel";

export type Sex = "M" | "F" | "U";

export interface KinGraph {
  parents(id: number): readonly number[];
  children(id: number): readonly number[];
  spouses(id: number): readonly number[];
  sex(id: number): Sex;
}

export interface BloodPath {
  ancestor: number;
  up: number;
  down: number;
  half: boolean;
  side: "paternal" | "maternal" | null;
}

export interface Kinship {
  terms: string[];
  // Total distance for sorting; infinite for the unrelated.
  distance: number;
  civil?: number;
  canon?: number;
}

const unique = <T>(items: Iterable<T>): T[] => [...new Set(items)];

// The model's family links, each person's lists made once.
export function modelGraph(model: PeopleModel): KinGraph {
  const lists = (pick: (id: number) => readonly { id: number }[] | undefined) => {
    const made = new Map<number, readonly number[]>();
    return (id: number) => {
      let list = made.get(id);
      if (!list) {
        list = unique((pick(id) ?? []).map((kin) => kin.id));
        made.set(id, list);
      }
      return list;
    };
  };
  const person = (id: number) => model.people.get(id);
  return {
    parents: lists((id) => person(id)?.parents),
    children: lists((id) => person(id)?.children),
    spouses: lists((id) => person(id)?.spouses),
    sex: (id) => {
      const sex = (person(id)?.sex ?? "").toUpperCase();
      return sex.startsWith("M") ? "M" : sex.startsWith("F") ? "F" : "U";
    },
  };
}

// --- Words -----------------------------------------------------------------------------------

export function ordinal(n: number): string {
  const tens = n % 100;
  const suffix = tens >= 11 && tens <= 13 ? "th" : ["th", "st", "nd", "rd"][n % 10] ?? "th";
  return `${n}${suffix}`;
}

const great = (n: number) => (n === 1 ? "great" : `${ordinal(n)} great`);
const bySex = (sex: Sex, male: string, female: string, other: string) => (sex === "M" ? male : sex === "F" ? female : other);

function ancestorTerm(up: number, sex: Sex, side: BloodPath["side"]): string {
  const word = bySex(sex, "father", "mother", "parent");
  if (up === 1) return word;
  if (up === 2) return side && sex !== "U" ? `${side} grand${word}` : `grand${word}`;
  return `${great(up - 2)} grand${word}`;
}

function descendantTerm(down: number, sex: Sex): string {
  const word = bySex(sex, "son", "daughter", "child");
  if (down === 1) return word;
  if (down === 2) return `grand${word}`;
  return `${great(down - 2)} grand${word}`;
}

function nephewTerm(down: number, sex: Sex): string {
  if (sex === "U") {
    if (down === 2) return "child of sibling";
    return `${down === 3 ? "grand" : `${great(down - 3)} grand`}child of sibling`;
  }
  const word = bySex(sex, "nephew", "niece", "");
  if (down === 2) return word;
  if (down === 3) return `grand ${word}`;
  return `${great(down - 3)} grand ${word}`;
}

function uncleTerm(up: number, sex: Sex, side: BloodPath["side"], half: boolean): string {
  if (sex === "U") {
    const elder = up === 2 ? (side === "paternal" ? "father" : side === "maternal" ? "mother" : "parent") : up === 3 ? "grandparent" : `${great(up - 3)} grandparent`;
    return `${half ? "half " : ""}sibling of ${elder}`;
  }
  const word = bySex(sex, "uncle", "aunt", "");
  if (up === 2) return `${half ? "half " : ""}${word}`;
  if (up === 3) return half ? `half great ${word}` : `great-${word}`;
  return `${half ? "half " : ""}${ordinal(up - 2)} great ${word}`;
}

// The words for one blood path; the sex is the other person's.
export function pathTerm(path: Pick<BloodPath, "up" | "down" | "half" | "side">, sex: Sex): string {
  const { up, down, half, side } = path;
  const halfWord = half ? "half " : "";
  if (up === 0 && down === 0) return "self";
  if (up === 0) return descendantTerm(down, sex);
  if (down === 0) return ancestorTerm(up, sex, side);
  if (up === 1 && down === 1) return `${halfWord}${bySex(sex, "brother", "sister", "sibling")}`;
  if (up === 1) return `${halfWord}${nephewTerm(down, sex)}`;
  if (down === 1) return uncleTerm(up, sex, side, half);
  const removed = up === down ? "" : ` ${Math.abs(up - down)}x removed`;
  const sideWord = up === 2 && down === 2 && !half && side ? `${side} ` : "";
  return `${halfWord}${sideWord}${ordinal(Math.min(up, down) - 1)} cousin${removed}`;
}

// --- Blood paths -----------------------------------------------------------------------------

interface Ancestor {
  distance: number;
  // Whether every person between the origin and this ancestor is a man, or every one a woman.
  men: boolean;
  women: boolean;
}

// Everyone's blood paths to one origin person: its ancestors, and every descendant of them.
export class BloodTies {
  private readonly ancestors = new Map<number, Ancestor>();
  private readonly related = new Set<number>();
  private readonly cache = new Map<number, BloodPath[]>();

  constructor(
    private readonly graph: KinGraph,
    readonly origin: number,
  ) {
    this.ancestors.set(origin, { distance: 0, men: true, women: true });
    const queue = [origin];
    for (let at = 0; at < queue.length; at += 1) {
      const id = queue[at];
      const known = this.ancestors.get(id)!;
      const sex = graph.sex(id);
      const between = id === origin ? { men: true, women: true } : { men: known.men && sex === "M", women: known.women && sex === "F" };
      for (const parent of graph.parents(id)) {
        if (this.ancestors.has(parent)) continue;
        this.ancestors.set(parent, { distance: known.distance + 1, ...between });
        queue.push(parent);
      }
    }
    const down = [...this.ancestors.keys()];
    for (const id of down) this.related.add(id);
    for (let at = 0; at < down.length; at += 1) {
      for (const child of graph.children(down[at])) {
        if (this.related.has(child)) continue;
        this.related.add(child);
        down.push(child);
      }
    }
  }

  // The nearest of the origin's ancestors met on the lines upwards from `id`, with their
  // distances: worked out from the parents' own, once a person.
  private readonly met = new Map<number, ReadonlyMap<number, number> | null>();
  private readonly above = new Map<number, Set<number>>();

  private meetings(id: number): ReadonlyMap<number, number> {
    const known = this.met.get(id);
    if (known) return known;
    // A person who is their own ancestor meets nobody through themselves.
    if (known === null) return new Map();
    if (this.ancestors.has(id)) {
      const own = new Map([[id, 0]]);
      this.met.set(id, own);
      return own;
    }
    this.met.set(id, null);
    const found = new Map<number, number>();
    for (const parent of this.graph.parents(id)) {
      if (!this.related.has(parent)) continue;
      for (const [ancestor, distance] of this.meetings(parent)) {
        const before = found.get(ancestor);
        if (before === undefined || distance + 1 < before) found.set(ancestor, distance + 1);
      }
    }
    // Only the nearest common ancestors count, here as for every descendant.
    if (found.size > 1) {
      const kept = new Set(this.nearest([...found.keys()]));
      for (const ancestor of found.keys()) if (!kept.has(ancestor)) found.delete(ancestor);
    }
    this.met.set(id, found);
    return found;
  }

  // The origin's ancestors that are ancestors of `id`, itself one of them.
  private ancestorsOf(id: number): ReadonlySet<number> {
    let found = this.above.get(id);
    if (!found) {
      found = new Set<number>();
      const queue = [id];
      for (let at = 0; at < queue.length; at += 1) {
        for (const parent of this.graph.parents(queue[at])) {
          if (!found.has(parent) && this.ancestors.has(parent)) {
            found.add(parent);
            queue.push(parent);
          }
        }
      }
      this.above.set(id, found);
    }
    return found;
  }

  // The common ancestors that are no ancestor of another one. Nearest first, each either lies
  // above one kept before it or is kept; a second look drops those above one kept later. Only
  // the kept ones with ancestors of their own can hide another (most far ones have none).
  private nearest(common: number[]): number[] {
    if (common.length < 2) return common;
    const byUp = [...common].sort((a, b) => this.ancestors.get(a)!.distance - this.ancestors.get(b)!.distance);
    const kept: number[] = [];
    const guards: ReadonlySet<number>[] = [];
    for (const candidate of byUp) {
      if (guards.some((above) => above.has(candidate))) continue;
      kept.push(candidate);
      const above = this.ancestorsOf(candidate);
      if (above.size > 0) guards.push(above);
    }
    return kept.filter((candidate) => !guards.some((above) => above.has(candidate)));
  }

  // The paths to `id` through the nearest common ancestors, nearest first, one per pair of
  // distances.
  paths(id: number): BloodPath[] {
    const known = this.cache.get(id);
    if (known) return known;
    if (!this.related.has(id)) return [];
    const met = this.meetings(id);
    const common = [...met.keys()];
    const all = common.map((ancestor) => ({ ancestor, up: this.ancestors.get(ancestor)!.distance, down: met.get(ancestor)! }));
    all.sort((a, b) => a.up + a.down - (b.up + b.down) || a.up - b.up || a.ancestor - b.ancestor);
    const paths: BloodPath[] = [];
    const taken = new Set<string>();
    for (const path of all) {
      const key = `${path.up}:${path.down}`;
      if (taken.has(key)) continue;
      taken.add(key);
      const spouses = new Set(this.graph.spouses(path.ancestor));
      const partnered = all.some((other) => other !== path && other.up === path.up && other.down === path.down && spouses.has(other.ancestor));
      const between = this.ancestors.get(path.ancestor)!;
      paths.push({
        ...path,
        half: path.up >= 1 && path.down >= 1 && !partnered,
        side: path.up >= 2 && between.men ? "paternal" : path.up >= 2 && between.women ? "maternal" : null,
      });
    }
    this.cache.set(id, paths);
    return paths;
  }
}

// --- Terms of a person -----------------------------------------------------------------------

export interface KinshipOptions {
  all: boolean;
}

interface Found {
  term: string;
  distance: number;
}

const spouseWord = (sex: Sex) => bySex(sex, "husband", "wife", "spouse");

// The origin's relations by marriage and step relations, worked out once; `terms` looks a
// person up in them.
class MarriageTies {
  private readonly spouses: Set<number>;
  private readonly parentsInLaw: Set<number>;
  private readonly siblingsInLaw: Set<number>;
  private readonly stepChildren: Set<number>;
  private readonly childrenInLaw: Set<number>;
  private readonly stepParents: Set<number>;
  private readonly stepSiblings: Set<number>;
  private readonly stepGrandparents: Set<number>;
  private readonly stepUncles: Set<number>;
  // Descendants of step children by generations below them (1 for a grandchild).
  private readonly stepDescendants = new Map<number, number>();

  constructor(
    private readonly graph: KinGraph,
    origin: number,
  ) {
    const spouses = graph.spouses(origin);
    const parents = graph.parents(origin);
    const children = graph.children(origin);
    const siblings = unique(parents.flatMap((parent) => graph.children(parent))).filter((sibling) => sibling !== origin);
    const grandparents = unique(parents.flatMap((parent) => graph.parents(parent)));
    // A parent's spouses who are not the origin's parents.
    const parentsOthers = unique(parents.flatMap((parent) => graph.spouses(parent))).filter((other) => !parents.includes(other) && other !== origin);
    const without = (list: number[], ...left: (readonly number[])[]) => new Set(list.filter((id) => id !== origin && !left.some((out) => out.includes(id))));
    this.spouses = new Set(spouses);
    this.parentsInLaw = new Set(spouses.flatMap((spouse) => graph.parents(spouse)));
    this.siblingsInLaw = without([
      ...spouses.flatMap((spouse) => graph.parents(spouse).flatMap((parent) => graph.children(parent)).filter((child) => child !== spouse)),
      ...siblings.flatMap((sibling) => graph.spouses(sibling)),
    ]);
    const stepChildren = without(spouses.flatMap((spouse) => graph.children(spouse)), children);
    this.stepChildren = stepChildren;
    this.childrenInLaw = without(children.flatMap((child) => graph.spouses(child)));
    this.stepParents = new Set(parentsOthers);
    this.stepSiblings = without(parentsOthers.flatMap((other) => graph.children(other)), siblings);
    this.stepGrandparents = without(
      [...grandparents.flatMap((grandparent) => graph.spouses(grandparent)), ...parentsOthers.flatMap((other) => graph.parents(other))],
      grandparents,
    );
    this.stepUncles = without(parentsOthers.flatMap((other) => graph.parents(other).flatMap((elder) => graph.children(elder)).filter((child) => child !== other)));
    let layer = [...stepChildren];
    for (let depth = 1; layer.length > 0; depth += 1) {
      const next: number[] = [];
      for (const child of layer.flatMap((person) => graph.children(person))) {
        if (stepChildren.has(child) || this.stepDescendants.has(child)) continue;
        this.stepDescendants.set(child, depth);
        next.push(child);
      }
      layer = next;
    }
  }

  // The terms of `id` with their distances; step siblings, uncles and grandchildren only
  // without a blood tie.
  terms(id: number, bloodTie: boolean): Found[] {
    const sex = this.graph.sex(id);
    const found: Found[] = [];
    const add = (set: Set<number>, distance: number, male: string, female: string, other: string) => {
      if (set.has(id)) found.push({ term: bySex(sex, male, female, other), distance });
    };
    add(this.spouses, 0.5, "husband", "wife", "spouse");
    add(this.parentsInLaw, 1.5, "father-in-law", "mother-in-law", "parent-in-law");
    add(this.siblingsInLaw, 2.5, "brother-in-law", "sister-in-law", "sibling-in-law");
    add(this.stepChildren, 1.5, "stepson", "stepdaughter", "stepchild");
    add(this.childrenInLaw, 1.5, "son-in-law", "daughter-in-law", "child-in-law");
    add(this.stepParents, 1.5, "stepfather", "stepmother", "stepparent");
    if (!bloodTie) add(this.stepSiblings, 3, "stepbrother", "stepsister", "step sibling");
    add(this.stepGrandparents, 3, "step grandfather", "step grandmother", "step grandparent");
    if (!bloodTie) add(this.stepUncles, 4, "step uncle", "step aunt", "step sibling of parent");
    const depth = bloodTie ? undefined : this.stepDescendants.get(id);
    if (depth !== undefined) {
      const word = bySex(sex, "grandson", "granddaughter", "grandchild");
      found.push({ term: `step ${depth === 1 ? word : `${great(depth - 1)} ${word}`}`, distance: depth + 2 });
    }
    return found;
  }
}

export class KinshipFinder {
  private readonly ties: BloodTies;
  private readonly marriage: MarriageTies;
  private readonly spouseTies: { spouse: number; ties: BloodTies }[];

  constructor(
    private readonly graph: KinGraph,
    readonly origin: number,
  ) {
    this.ties = new BloodTies(graph, origin);
    this.marriage = new MarriageTies(graph, origin);
    this.spouseTies = graph.spouses(origin).map((spouse) => ({ spouse, ties: new BloodTies(graph, spouse) }));
  }

  kinship(id: number, options: KinshipOptions): Kinship {
    const graph = this.graph;
    const sex = graph.sex(id);
    const groups: (() => Found[])[] = [
      () => {
        const paths = this.ties.paths(id);
        return (options.all ? paths : paths.slice(0, 1)).map((path) => ({ term: pathTerm(path, sex), distance: path.up + path.down }));
      },
      () => this.marriage.terms(id, this.ties.paths(id).length > 0),
      () => this.throughTheirSpouse(id, options.all),
      () => this.throughOwnSpouse(id, options.all),
    ];
    const found: Found[] = [];
    for (const group of groups) {
      found.push(...group());
      if (found.length > 0 && !options.all) break;
    }
    const terms = unique(found.map((entry) => entry.term));
    if (terms.length === 0) return { terms: [], distance: Number.POSITIVE_INFINITY };
    const first = this.ties.paths(id)[0];
    return {
      terms,
      distance: Math.min(...found.map((entry) => entry.distance)),
      ...(first ? { civil: first.up + first.down, canon: Math.max(first.up, first.down) } : {}),
    };
  }

  // "husband of niece": the person's spouse with the nearest blood tie to the origin.
  private throughTheirSpouse(id: number, all: boolean): Found[] {
    const related = this.graph
      .spouses(id)
      .filter((spouse) => spouse !== this.origin)
      .map((spouse) => ({ spouse, path: this.ties.paths(spouse)[0] }))
      .filter((entry) => entry.path !== undefined)
      .sort((a, b) => a.path!.up + a.path!.down - (b.path!.up + b.path!.down));
    const word = spouseWord(this.graph.sex(id));
    return (all ? related : related.slice(0, 1)).map(({ spouse, path }) => ({
      term: `${word} of ${pathTerm(path!, this.graph.sex(spouse))}`,
      distance: path!.up + path!.down + 0.5,
    }));
  }

  // "niece of wife": a blood relative of the origin's spouse beyond parents, children and siblings.
  private throughOwnSpouse(id: number, all: boolean): Found[] {
    const found: Found[] = [];
    for (const { spouse, ties } of this.spouseTies) {
      if (id === spouse) continue;
      const paths = ties.paths(id).filter((path) => path.up > 1 || path.down > 1);
      for (const path of all ? paths : paths.slice(0, 1)) {
        found.push({ term: `${pathTerm(path, this.graph.sex(id))} of ${spouseWord(this.graph.sex(spouse))}`, distance: path.up + path.down + 1 });
      }
      if (found.length > 0 && !all) break;
    }
    return found;
  }
}
