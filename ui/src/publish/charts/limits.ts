// What a chart may not exceed, and the messages shown instead of a chart that does.
import { formatCount } from "../../format/counts";

// Counts read with commas between thousands, whatever the locale.
const count = (value: number) => formatCount(value, "en-US");

export const MAX_BOXES = 20_000;
export const MAX_PAGES = 1_000;

export class ChartRefusal extends Error {}

function advice(emptyBranches: boolean): string {
  return emptyBranches ? "fewer generations or turn off Include empty branches" : "fewer generations";
}

export function tooManyBoxes(value: number, emptyBranches: boolean): ChartRefusal {
  return new ChartRefusal(`This chart has ${count(value)} boxes, more than the ${count(MAX_BOXES)} that can be drawn. Choose ${advice(emptyBranches)}.`);
}

export function tooManyBookPages(emptyBranches: boolean): ChartRefusal {
  return new ChartRefusal(`This chart needs more than ${count(MAX_PAGES)} pages in Book layout. Choose more generations per page, Poster or Fit to one page, or ${advice(emptyBranches)}.`);
}

export function tooManyPages(value: number, emptyBranches: boolean): ChartRefusal {
  return new ChartRefusal(`This chart needs ${count(value)} pages, more than the ${count(MAX_PAGES)} that can be printed. Choose Fit to one page, a smaller scale, or ${advice(emptyBranches)}.`);
}

export function layoutFailure(error: string): string {
  return `This chart could not be laid out (${error}). Choose fewer generations or fewer people.`;
}
