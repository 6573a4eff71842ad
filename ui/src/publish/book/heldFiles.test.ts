import { describe, expect, it } from "vitest";
import { FilesHeld, FilesSent } from "./heldFiles";

describe("the book's files kept in the engine", () => {
  it("sends only files the engine lacks, and the engine gives back every file of each composition", () => {
    const [a, b, c] = [new Uint8Array([1]), new Uint8Array([2]), new Uint8Array([3])];
    const sent = new FilesSent<{ bytes: Uint8Array } | null>((before, now) => before?.bytes === now?.bytes);
    const held = new FilesHeld<{ bytes: Uint8Array } | null>();
    // Each step: the files of a composition, and the ids that must go with it.
    const steps: [Record<number, { bytes: Uint8Array } | null>, number[]][] = [
      [{ 1: { bytes: a }, 2: null }, [1, 2]],
      // New records around the same bytes are the same files.
      [{ 1: { bytes: a }, 2: null }, []],
      [{ 1: { bytes: b }, 3: { bytes: c } }, [1, 3]],
      // A file left out and used again is sent again: the engine let it go.
      [{ 2: null, 3: { bytes: c } }, [2]],
      [{ 1: { bytes: b }, 3: { bytes: c } }, [1]],
    ];
    for (const [files, fresh] of steps) {
      const update = sent.update(files);
      expect(Object.keys(update.fresh).map(Number)).toEqual(fresh);
      // A structured clone, as the post gives the engine.
      expect(held.apply(structuredClone(update))).toEqual(files);
    }
  });
});
