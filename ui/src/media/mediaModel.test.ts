import { describe, expect, it, vi } from "vitest";
import {
  allCategories,
  countText,
  filterMedia,
  groupMedia,
  isPicture,
  MediaSearch,
  mediaType,
  missingText,
  noPreviewText,
  prepareSearchTexts,
  previewType,
  slidePictures,
  NO_FILTER,
  type CollectionFilter,
  type MediaRow,
  type Presentation,
} from "./mediaModel";
import { DEFAULT_EDITS } from "./imageEdits";

function row(id: number, file_name: string, more: Partial<MediaRow> = {}): MediaRow {
  return { id, file_name, caption: null, description: null, date_text: null, private: false, guid: `g${id}`, exists: true, size: 10, uses: 1, edits: "", ...more };
}

const items = [
  row(1, "media/a.JPG", { caption: "Wedding" }),
  row(2, "letters/b.pdf", { uses: 0 }),
  row(3, "c.tiff", { exists: false }),
  row(4, "d.mp3", { caption: "Interview", uses: 0 }),
  row(5, "e.png", { exists: false, uses: 0 }),
];
const presentations = new Map<number, Presentation>([
  [1, { id: 1, categories: ["Family", "Weddings"], edits: DEFAULT_EDITS }],
  [2, { id: 2, categories: ["Letters"], edits: DEFAULT_EDITS }],
]);

describe("media types", () => {
  it.each([
    ["x.JPG", "Photos", true, "image/jpeg"],
    ["x.webp", "Photos", true, "image/webp"],
    ["x.tif", "Photos", false, null],
    ["x.HEIC", "Photos", false, null],
    ["x.jp2", "Photos", false, null],
    ["x.wav", "Audio", false, null],
    ["x.mp4", "Video", false, null],
    ["x.md", "Documents", false, "text/plain"],
    ["x.pdf", "Documents", false, "application/pdf"],
    ["noextension", "Documents", false, null],
    ["x.jpg.doc", "Documents", false, null],
  ])("%s is %s, picture %s, preview %s", (name, type, picture, preview) => {
    expect(mediaType(name)).toBe(type);
    expect(isPicture(name)).toBe(picture);
    expect(previewType(name)).toBe(preview);
  });

  it("names the missing preview by the upper-case extension", () => {
    expect(noPreviewText("scans/Deed.tif")).toBe("No preview for TIF files");
    expect(noPreviewText("README")).toBe("No preview");
  });
});

describe("filtering and grouping", () => {
  it.each([
    [{}, [1, 2, 3, 4, 5]],
    [{ search: "WED" }, [1]],
    [{ search: "letters/" }, [2]],
    [{ search: "a.jpg wed" }, []],
    [{ search: "wedding media" }, [1]],
    [{ type: "Photos" }, [1, 3, 5]],
    [{ type: "Documents" }, [2]],
    [{ type: "Audio" }, [4]],
    [{ type: "Unlinked" }, [2, 4, 5]],
    [{ category: "Letters" }, [2]],
    [{ missingOnly: true }, [3, 5]],
    [{ missingOnly: true, type: "Unlinked" }, [5]],
  ] as const)("%j shows %j", (filter, ids) => {
    expect(filterMedia(items, presentations, { ...NO_FILTER, ...filter }).map((item) => item.id)).toEqual(ids);
  });

  it("answers a search typed, erased and typed again as a fresh filter does", () => {
    const search = new MediaSearch();
    const steps: Partial<CollectionFilter>[] = [
      { search: "e" },
      { search: "ed" },
      { search: "edd" },
      { search: "ed" },
      { search: "e" },
      { search: "" },
      { search: "e" },
      { search: "wedding" },
      { search: "d" },
      { search: "edd", type: "Photos" },
      { search: "e", type: "Photos" },
      { search: "e", missingOnly: true },
      { search: "P", category: "Letters" },
      { search: "p" },
      { search: "MEDIA/" },
    ];
    // The second list starts where the first ended, with a text its search has kept.
    const passes = [
      { list: items, steps },
      { list: [...items, row(6, "media/wedding.jpg")], steps: [...steps].reverse() },
    ];
    for (const { list, steps: typed } of passes) {
      for (const step of typed) {
        const filter = { ...NO_FILTER, ...step };
        expect([filter, search.filter(list, presentations, filter)]).toEqual([filter, filterMedia(list, presentations, filter)]);
      }
    }
  });

  it("searches a list whose texts are made in shares as one whose texts are all made", () => {
    vi.useFakeTimers();
    try {
      const many = Array.from({ length: 4500 }, (_, at) => row(at + 1, `scans/s${at + 1}.png`, { caption: at % 3 === 0 ? `Letter ${at + 1}` : null }));
      const wanted = (text: string) => many.filter((item) => `${item.caption ?? ""} ${item.file_name}`.toLowerCase().includes(text)).map((item) => item.id);
      const stop = prepareSearchTexts(many);
      vi.advanceTimersToNextTimer();
      const found = (text: string) => filterMedia(many, presentations, { ...NO_FILTER, search: text }).map((item) => item.id);
      // One share made, the rest by the search; the shares left find them made.
      expect(found("letter 44")).toEqual(wanted("letter 44"));
      vi.runAllTimers();
      expect(found("s4500.")).toEqual([4500]);
      stop();
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    ["None", [["All media", [1, 2, 3, 4, 5]]]],
    ["Type", [["Audio", [4]], ["Documents", [2]], ["Photos", [1, 3, 5]]]],
    ["Category", [["Family, Weddings", [1]], ["Letters", [2]], ["Uncategorized", [3, 4, 5]]]],
    ["Usage", [["Linked", [1, 3]], ["Unlinked", [2, 4, 5]]]],
  ] as const)("grouped by %s", (grouping, groups) => {
    expect(groupMedia(items, presentations, grouping).map((group) => [group.name, group.items.map((item) => item.id)])).toEqual(groups);
    expect(groupMedia([], presentations, grouping)).toEqual([]);
  });

  it("offers the categories of all items, sorted, and slides only present pictures", () => {
    expect(allCategories(presentations)).toEqual(["Family", "Letters", "Weddings"]);
    expect(slidePictures(items).map((item) => item.id)).toEqual([1]);
  });

  it("counts in words", () => {
    expect([missingText(1), missingText(2)]).toEqual(["1 file is missing.", "2 files are missing."]);
    expect([countText(1, 1, false), countText(3, 12, true)]).toEqual(["1 item", "3 items of 12"]);
  });
});
