import { describe, expect, it, vi } from "vitest";
import { BoundedCache, thumbnailKey } from "./mediaCaches";

describe("a bounded picture cache", () => {
  it("drops the value longest unused first and releases what it drops or replaces", () => {
    const release = vi.fn();
    const cache = new BoundedCache<number, string>(2, release);
    cache.set(1, "one");
    cache.set(2, "two");
    expect(cache.get(1)).toBe("one");
    cache.set(3, "three");
    expect([cache.get(2), cache.get(1), cache.get(3)]).toEqual([undefined, "one", "three"]);
    cache.set(3, "three again");
    cache.set(1, "one");
    expect(release.mock.calls).toEqual([["two"], ["three"]]);
    cache.clear();
    expect(cache.size).toBe(0);
    expect(release.mock.calls.slice(2).flat().sort()).toEqual(["one", "three again"]);
  });

  it("keys a thumbnail by its item, file and edits", () => {
    const keys = [thumbnailKey(1, "g", null), thumbnailKey(1, "h", null), thumbnailKey(1, "g", '{"rotation":90}'), thumbnailKey(2, "g", null)];
    expect(new Set(keys).size).toBe(4);
  });
});
