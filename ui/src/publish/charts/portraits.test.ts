// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_EDITS } from "../../format/pictureEdits";
import { installFakeShell } from "../../testing/fakeShell";

const loads = vi.hoisted(() => [] as unknown[][]);
vi.mock("../pictures", () => ({
  chartPortraits: {
    load: async (...args: [string, number[], ReadonlyMap<number, unknown>]) => {
      loads.push(args);
      return Object.fromEntries(args[1].map((id) => [id, new Uint8Array([id])]));
    },
  },
}));

afterEach(() => {
  loads.length = 0;
  vi.unstubAllGlobals();
});

describe("a chart's portraits", () => {
  it("are each person's first portrait, drawn with the item's stored crop and rotation", async () => {
    const fake = installFakeShell();
    fake.answer("person_portraits", () => [
      { person_id: 1, media_id: 10, edits: '{"rotation":270,"left":0.1,"top":0,"right":0.2,"bottom":0}' },
      { person_id: 1, media_id: 11, edits: '{"rotation":90,"left":0,"top":0,"right":0,"bottom":0}' },
      { person_id: 2, media_id: 12, edits: "" },
      { person_id: 3, media_id: 10, edits: '{"rotation":270,"left":0.1,"top":0,"right":0.2,"bottom":0}' },
    ]);
    const { loadPortraits } = await import("./portraits");
    const portraits = await loadPortraits("chart", [1, 2, 3], false);
    expect(portraits.map(([person]) => person)).toEqual([1, 2, 3]);
    const [[owner, ids, edits]] = loads as [string, number[], ReadonlyMap<number, unknown>][];
    expect([owner, ids]).toEqual(["chart", [10, 12]]);
    expect(Object.fromEntries(edits)).toEqual({ 10: { rotation: 270, left: 0.1, top: 0, right: 0.2, bottom: 0 }, 12: DEFAULT_EDITS });
  });
});
