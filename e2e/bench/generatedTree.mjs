// The generated tree the Publish benchmarks run on: `people` people named PersonN /SurnameM/
// with birth and death years, of whom person 1 heads a line of descendants `levels` deep, each
// descendant marrying a person of their own and having two children. The line's ids come first;
// the rest of the people have no family.
import { writeGeneratedGedcom } from "../support.mjs";

export const SURNAMES = 35;

export function descendantLine(levels) {
  const lines = [];
  let next = 2;
  let generation = [1];
  for (let depth = 0; depth < levels; depth += 1) {
    const children = [];
    for (const parent of generation) {
      const spouse = next++;
      const kids = [next++, next++];
      lines.push(`0 @F${parent}@ FAM`, `1 HUSB @I${parent}@`, `1 WIFE @I${spouse}@`, "1 MARR", `2 DATE ${1700 + depth * 25}`, ...kids.map((kid) => `1 CHIL @I${kid}@`));
      children.push(...kids);
    }
    generation = children;
  }
  return lines;
}

export function writeGeneratedTree(gedcom, people, levels) {
  writeGeneratedGedcom(gedcom, people, (id) => [`1 NAME Person${id} /Surname${id % SURNAMES}/`, "1 BIRT", `2 DATE ${1700 + (id % 200)}`, "1 DEAT", `2 DATE ${1760 + (id % 200)}`], descendantLine(levels));
}
