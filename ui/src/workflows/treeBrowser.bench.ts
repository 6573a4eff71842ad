import { bench, describe } from "vitest";
import { visibleEntries, type BrowserEntry, type BrowserSort } from "./treeBrowser";

// As many trees as the back end lists, with names and folders of ordinary length.
const ENTRIES: BrowserEntry[] = Array.from({ length: 500 }, (_, index) => ({
  path: `/home/user/Documents/Kivora/Family ${index % 37}/Tree number ${index}.kvr`,
  name: `Tree number ${(index * 7919) % 500} of the ${["Smith", "Brown", "Müller", "Ødegård"][index % 4]} family`,
  folder: `/home/user/Documents/Kivora/Family ${index % 37}`,
  exists: index % 23 !== 0,
  size: index % 23 === 0 ? null : ((index * 104729) % 50_000_000) + 1,
  modified: 1_700_000_000 + ((index * 7) % 500) * 3600,
  opened_at: index < 10 ? 1_710_000_000 - index * 60 : null,
  recent: index < 10,
  open: index === 0,
}));

const TYPED = ["f", "fa", "fam", "fami", "famil", "family", "family 1"];
const SORTS: BrowserSort[] = ["opened", "name", "size"];

describe("the tree browser over 500 trees", () => {
  for (const sort of SORTS) {
    let typed = 0;
    bench(`one keystroke, sorted by ${sort}`, () => {
      visibleEntries(ENTRIES, "all", TYPED[typed++ % TYPED.length], sort);
    });
  }
});
