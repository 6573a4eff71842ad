import { describe, expect, it } from "vitest";
import type { SmartFilter } from "../backend/records";
import { conditionsInForce, EMPTY_FILTER, readIndexFilter, unsavedExists, writeIndexFilter } from "./indexFilter";

const ALL = { kind: "all" as const, include: true };
const SAVED: SmartFilter[] = [{ id: 4, name: "Kings", color: null, conditions: [{ kind: "descendants", personId: 1 }] }];

describe("the index filter", () => {
  it.each([
    ["no setting", null, EMPTY_FILTER],
    ["not JSON", "{", EMPTY_FILTER],
    ["not an object", "3", EMPTY_FILTER],
    ["a saved filter", '{"conditions":[],"applied":true,"smartId":4}', { conditions: [], applied: true, smartId: 4 }],
    ["odd fields", '{"conditions":"x","applied":"yes","smartId":"4"}', EMPTY_FILTER],
  ])("reads %s", (_, text, state) => {
    expect(readIndexFilter(text)).toEqual(state);
  });

  it("is written as null without conditions and saved filter, and read back as written", () => {
    const unsaved = { conditions: [ALL], applied: false, smartId: null };
    expect([writeIndexFilter(EMPTY_FILTER), readIndexFilter(writeIndexFilter(unsaved))]).toEqual([null, unsaved]);
  });

  it("holds the saved filter's conditions when one is chosen, else the unsaved ones", () => {
    const unsaved = { conditions: [ALL], applied: true, smartId: null };
    const chosen = { ...unsaved, smartId: 4 };
    expect([conditionsInForce(unsaved, SAVED), conditionsInForce(chosen, SAVED), conditionsInForce({ ...chosen, smartId: 9 }, SAVED)]).toEqual([[ALL], SAVED[0].conditions, []]);
    expect([unsavedExists(unsaved), unsavedExists(chosen), unsavedExists(EMPTY_FILTER)]).toEqual([true, false, false]);
  });
});
