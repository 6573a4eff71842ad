// A generated tree for the report benchmarks: generations of couples, each partner from the other
// half of their generation (so that no siblings marry), three children a couple, 1,000 founding
// couples, births and deaths by generation.
import type { ReportData } from "../publish/reportData";
import { fact, reportData, type CoupleSpec, type PersonSpec } from "./reportFixture";

export function generatedFamilies(total: number): ReportData {
  const people: PersonSpec[] = [];
  const couples: CoupleSpec[] = [];
  let layer: number[] = [];
  const add = (generation: number) => {
    const id = people.length + 1;
    const born = 1600 + generation * 30 + (id % 20);
    people.push({ id, given: `Given${id % 500}`, surname: `Surname${id % 997}`, sex: id % 2 ? "M" : "F", facts: [fact("BIRT", `${1 + (id % 28)} MAR ${born}`), fact("DEAT", `${born + 60}`)] });
    return id;
  };
  for (let index = 0; index < 2000 && people.length < total; index += 1) layer.push(add(0));
  for (let generation = 1; people.length < total && layer.length > 1; generation += 1) {
    const half = Math.floor(layer.length / 2);
    const next: number[] = [];
    for (let pair = 0; pair < half && people.length < total; pair += 1) {
      const children: number[] = [];
      for (let child = 0; child < 3 && people.length < total; child += 1) children.push(add(generation));
      couples.push({ id: 1_000_000 + couples.length, partners: [layer[pair], layer[pair + half]], children, facts: [fact("MARR", `${1625 + generation * 30}`)] });
      next.push(...children);
    }
    layer = next;
  }
  return reportData(people, couples);
}
