import { describe, expect, it } from "vitest";
import { ancestors, summary } from "../../testing/treeChartFixture";
import { BOX_HEIGHT, BOX_WIDTH, type ChartCell } from "./chartCells";
import { familyChart, pedigreeChart } from "./pedigreeLayout";

const middleY = (cell: ChartCell) => (cell.shape.kind === "box" ? cell.shape.y + cell.shape.height / 2 : NaN);
const left = (cell: ChartCell) => (cell.shape.kind === "box" ? cell.shape.x : NaN);
const byPerson = (cells: ChartCell[]) => new Map(cells.map((cell) => [cell.personId, cell]));

describe("the pedigree", () => {
  it.each([2, 3, 4, 5, 6])("of %i generations puts each generation in its column and each child level with the middle of its parents", (generations) => {
    const chart = pedigreeChart(ancestors(generations - 1), generations);
    expect(chart.cells).toHaveLength(2 ** generations - 1);
    const cells = byPerson(chart.cells);
    for (const cell of chart.cells) {
      expect(cell.generation).toBe(Math.floor(Math.log2(cell.personId)));
      expect(left(cell)).toBe(left(cells.get(2 ** cell.generation)!));
      const [father, mother] = [cells.get(2 * cell.personId), cells.get(2 * cell.personId + 1)];
      if (!father || !mother) continue;
      expect(left(father)).toBe(left(cell) + BOX_WIDTH + 36);
      expect(middleY(father)).toBeLessThan(middleY(mother));
      expect((middleY(father) + middleY(mother)) / 2).toBeCloseTo(middleY(cell), 6);
    }
    // The last generation fills its column box under box, the chart just around it.
    const last = chart.cells.filter((cell) => cell.generation === generations - 1).map(middleY).sort((a, b) => a - b);
    expect(last[1] - last[0]).toBe(BOX_HEIGHT + 12);
    expect(chart.height).toBe(2 * 16 + 2 ** (generations - 1) * (BOX_HEIGHT + 12) - 12);
    expect(chart.links).toHaveLength(chart.cells.length - 1);
  });

  it("leaves a missing ancestor's place empty and draws no deeper than asked", () => {
    const full = byPerson(pedigreeChart(ancestors(3), 4).cells);
    const gappy = pedigreeChart(ancestors(5, new Set([2])), 4);
    expect(gappy.cells.map((cell) => cell.personId).sort((a, b) => a - b)).toEqual([1, 3, 6, 7, 12, 13, 14, 15]);
    for (const cell of gappy.cells) expect([left(cell), middleY(cell)]).toEqual([left(full.get(cell.personId)!), middleY(full.get(cell.personId)!)]);
    // A lone parent goes to the place its slot names.
    const mother = ancestors(1, new Set([2]));
    expect(middleY(byPerson(pedigreeChart(mother, 2).cells).get(3)!)).toBe(middleY(byPerson(pedigreeChart(ancestors(1), 2).cells).get(3)!));
  });

  it("lists the boxes as a page reads, row by row from the top", () => {
    expect(pedigreeChart(ancestors(2), 3).cells.map((cell) => cell.personId)).toEqual([4, 2, 5, 1, 6, 3, 7]);
  });

  it("fits a long name to its box in two lines with the life span under them", () => {
    const root = { ...ancestors(0), person: { ...summary(1, "Maria Theresia Walburga Amalia Christina of Austria, Queen of Hungary and Bohemia"), birth: "13 MAY 1717", death: "29 NOV 1780" } };
    const [cell] = pedigreeChart(root, 2).cells;
    expect(cell.name).toBe("Maria Theresia Walburga Amalia Christina of Austria, Queen of Hungary and Bohemia");
    expect(cell.text.name).toHaveLength(2);
    expect(cell.text.name[1].endsWith("…")).toBe(true);
    expect(cell.text.dates).toBe("1717 – 1780");
  });
});

describe("the family view", () => {
  it("puts the parents above the person and the spouses beside, in reading order", () => {
    const root = { ...ancestors(1), spouses: [summary(20, "Ann Spouse"), summary(21, "Bea Spouse")] };
    const chart = familyChart(root);
    expect(chart.cells.map((cell) => [cell.personId, cell.root])).toEqual([[2, false], [3, false], [1, true], [20, false], [21, false]]);
    const cells = byPerson(chart.cells);
    expect(middleY(cells.get(2)!)).toBe(middleY(cells.get(3)!));
    expect(middleY(cells.get(1)!)).toBeGreaterThan(middleY(cells.get(2)!) + BOX_HEIGHT);
    expect(left(cells.get(1)!) + BOX_WIDTH / 2).toBe((left(cells.get(2)!) + left(cells.get(3)!) + BOX_WIDTH) / 2);
    expect([20, 21].map((id) => middleY(cells.get(id)!))).toEqual([middleY(cells.get(1)!), middleY(cells.get(1)!)]);
    expect(left(cells.get(21)!)).toBeGreaterThan(left(cells.get(20)!));
    expect(Math.max(...chart.cells.map((cell) => left(cell) + BOX_WIDTH))).toBeLessThanOrEqual(chart.width);
  });
});
