import { describe, expect, it } from "vitest";
import { CHART_KINDS } from "./chartKinds";
import { defaultChartOptions, layoutKey, readChartOptions, templateOf } from "./chartOptions";

describe("chart options", () => {
  it("start from each kind's defaults", () => {
    const table = Object.fromEntries(CHART_KINDS.map((kind) => [kind.key, defaultChartOptions(kind.key)]));
    expect(table.verticalPedigree).toMatchObject({ generations: 3, includeEmptyBranches: true, orientation: "landscape", layout: "poster" });
    expect(table.horizontalHourglass).toMatchObject({ generations: 4, descendantGenerations: 3, includeSiblings: true, orientation: "portrait" });
    expect(table.relationship).toMatchObject({ content: "full", pictures: true, useSilhouettes: true, pictureWidth: 0.9, chartBorder: false, margin: 0.75, fontSize: 9, boxBorder: 1.5, pageNumbers: true });
    expect(table.extendedFamily).toMatchObject({ generations: 3, descendantGenerations: 3, includeEmptyBranches: false });
  });

  it("merge a stored record over the defaults, spacing and background field by field, fonts and styles whole", () => {
    const read = readChartOptions(
      {
        generations: 40,
        customSpacing: { generation: 900, box: "x" },
        background: { kind: "gradient", color2: "#112233" },
        fonts: { name: { size: 100, bold: false }, bogus: { size: 9 } },
        boxStyles: { male: { fill: "#AABBCC", shape: "star" } },
        layout: "spiral",
        boxBorder: 1.25,
        fontSize: 14,
        relationFrom: 12,
        title: 5,
      },
      "bowtie",
    );
    expect(read.generations).toBe(15);
    expect(read.customSpacing).toEqual({ box: null, family: null, generation: 720, spouse: null });
    expect(read.background).toMatchObject({ kind: "gradient", color: "#fbf6ea", color2: "#112233", direction: "vertical", image: null });
    expect(read.fonts).toEqual({ name: { size: 72, bold: false } });
    expect(read.boxStyles).toEqual({ male: { fill: "#aabbcc" } });
    expect(read).toMatchObject({ layout: "poster", boxBorder: 1, fontSize: 14, relationFrom: 12, title: "", includeEmptyBranches: true });
    expect(readChartOptions({ generations: 0 }, "bowtie").generations).toBe(1);
    expect(readChartOptions({ generations: 0 }, "hourglass").generations).toBe(0);
  });

  it("count a stored colour only as #rrggbb and a picture only as a PNG or JPEG data URL", () => {
    const attack = 'red" onload="x';
    const read = readChartOptions(
      {
        lineColor: attack,
        frameColor: "#12345",
        fonts: { title: { color: attack } },
        boxStyles: { root: { borderColor: "url(#x)", fill: "#00ff00" } },
        background: { kind: "image", color: "javascript:x", image: { url: "data:image/svg+xml;base64,PHN2Zz4=", width: 10, height: 10 } },
      },
      "verticalPedigree",
    );
    expect(read.lineColor).toBe("#000000");
    expect(read.frameColor).toBe("#000000");
    expect(read.fonts).toEqual({});
    expect(read.boxStyles).toEqual({ root: { fill: "#00ff00" } });
    expect(read.background).toMatchObject({ kind: "none", color: "#fbf6ea", image: null });
    const png = { url: "data:image/png;base64,iVBORw0KGgo=", width: 30, height: 20 };
    expect(readChartOptions({ background: { kind: "image", image: png } }, "verticalPedigree").background).toMatchObject({ kind: "image", image: png });
    expect(readChartOptions({ background: { kind: "image", image: { ...png, url: `${png.url}"><script>` } } }, "verticalPedigree").background.image).toBeNull();
  });

  it("leave the drawing-only options out of the layout key and title and Relation from out of templates", () => {
    const options = defaultChartOptions("verticalPedigree");
    const key = layoutKey("verticalPedigree", 1, options);
    const drawing = { ...options, title: "T", lineColor: "#ff0000", paper: "a3" as const, orientation: "portrait" as const, margin: 1, scale: 50, centerTree: false, pageNumbers: true, chartBorder: false, frameStyle: "double" as const, useSilhouettes: true, includePreparer: true };
    expect(layoutKey("verticalPedigree", 1, drawing)).toBe(key);
    expect(layoutKey("verticalPedigree", 1, { ...options, generations: 5 })).not.toBe(key);
    expect(layoutKey("verticalPedigree", 2, options)).not.toBe(key);
    const template = templateOf({ ...options, title: "Mine", relationFrom: 4 });
    expect(template).not.toHaveProperty("title");
    expect(template).not.toHaveProperty("relationFrom");
  });
});
