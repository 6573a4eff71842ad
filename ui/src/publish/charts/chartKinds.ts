// The seven charts the designer composes: key, label, whether descendants are shown, the
// default orientation, whether book layout applies, and the kind's own defaults.
import type { ChartOptions } from "./chartOptions";

export type ChartKey = "verticalPedigree" | "hourglass" | "horizontalHourglass" | "bowtie" | "relationship" | "familyTree" | "extendedFamily";

export interface ChartKindInfo {
  key: ChartKey;
  label: string;
  descendants: boolean;
  orientation: "portrait" | "landscape";
  book: boolean;
  defaults: Partial<ChartOptions>;
  description: string;
}

export const CHART_KINDS: readonly ChartKindInfo[] = [
  {
    key: "verticalPedigree",
    label: "Vertical Pedigree Chart",
    descendants: false,
    orientation: "landscape",
    book: true,
    defaults: { generations: 3, includeEmptyBranches: true },
    description: "The primary person's ancestors in rows above them, one row a generation. Printed as a poster, on one page, or as a book of linked pages.",
  },
  {
    key: "hourglass",
    label: "Hourglass Chart",
    descendants: true,
    orientation: "landscape",
    book: false,
    defaults: { generations: 4, descendantGenerations: 4 },
    description: "The primary person's ancestors above them and descendants below, one row a generation.",
  },
  {
    key: "horizontalHourglass",
    label: "Horizontal Hourglass Chart",
    descendants: true,
    orientation: "portrait",
    book: false,
    defaults: { generations: 4, descendantGenerations: 3, includeEmptyBranches: true, includeSiblings: true },
    description: "The primary person's ancestors on one side and descendants on the other, one column a generation.",
  },
  {
    key: "bowtie",
    label: "Bow Tie Chart",
    descendants: false,
    orientation: "landscape",
    book: false,
    defaults: { generations: 4, includeEmptyBranches: true },
    description: "The primary person in the middle, the father's ancestors to the left and the mother's to the right.",
  },
  {
    key: "relationship",
    label: "Relationship Chart",
    descendants: false,
    orientation: "portrait",
    book: false,
    defaults: { content: "full", pictures: true, useSilhouettes: true, pictureWidth: 0.9, chartBorder: false, margin: 0.75, fontSize: 9, boxBorder: 1.5, pageNumbers: true },
    description: "How two people are related: their nearest common ancestor and the two lines of descent from them.",
  },
  {
    key: "familyTree",
    label: "Family Tree Chart",
    descendants: false,
    orientation: "landscape",
    book: false,
    defaults: { generations: 3, includeEmptyBranches: true },
    description: "The primary person's ancestors on arcs above them, spreading like the branches of a tree.",
  },
  {
    key: "extendedFamily",
    label: "Extended Family Chart",
    descendants: true,
    orientation: "landscape",
    book: false,
    defaults: { generations: 3, descendantGenerations: 3 },
    description: "Everyone connected to the primary person through parents and children, as families of couples and children.",
  },
];

export function chartKind(key: string): ChartKindInfo | undefined {
  return CHART_KINDS.find((kind) => kind.key === key);
}
