import { describe, expect, it } from "vitest";
import { HISTORY_LIMIT, historyWith, parseBookmarks } from "./personLists";

describe("the people lists", () => {
  it("keeps the history newest first, each person once, up to its limit; stored lists keep only whole ids", () => {
    let list = historyWith([], { id: 1, name: "A" });
    for (let id = 2; id <= HISTORY_LIMIT + 5; id += 1) list = historyWith(list, { id, name: String(id) });
    list = historyWith(list, { id: 30, name: "again" });
    expect([list.length, list[0], list.filter((entry) => entry.id === 30).length, list.at(-1)?.id]).toEqual([HISTORY_LIMIT, { id: 30, name: "again" }, 1, 6]);
    expect(parseBookmarks('[{"id":3,"name":"C"},{"id":"4"},{"id":2.5},null,{"id":5}]')).toEqual([{ id: 3, name: "C" }, { id: 5, name: "" }]);
    expect([parseBookmarks("not json"), parseBookmarks('{"id":1}'), parseBookmarks(null)]).toEqual([[], [], []]);
  });
});
