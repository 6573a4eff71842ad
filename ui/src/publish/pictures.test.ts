import { describe, expect, it } from "vitest";
import { DEFAULT_EDITS, type ImageEdits } from "../format/pictureEdits";
import { AT_ONCE, KEPT, PictureStore, picturesOf, type PictureSource } from "./pictures";
import type { ReportModel } from "./reportModel";

// A source whose reads wait until the test lets them finish; it tells how many ran at once.
function heldSource(files: Record<number, string | "missing">) {
  const pending: (() => void)[] = [];
  const state = { running: 0, most: 0, reads: [] as number[], edits: [] as [number, ImageEdits][] };
  const source: PictureSource = {
    async read(id) {
      state.reads.push(id);
      state.running += 1;
      state.most = Math.max(state.most, state.running);
      await new Promise<void>((go) => pending.push(go));
      state.running -= 1;
      if (files[id] === "missing" || files[id] === undefined) throw new Error("No such file");
      return { mime: files[id], bytes: new Uint8Array([id]) };
    },
    encode: async (file, edits) => {
      const bytes = new Uint8Array(await file.arrayBuffer());
      state.edits.push([bytes[0], edits]);
      return new Uint8Array([...bytes, 255]);
    },
  };
  const settle = async (loading: Promise<unknown>) => {
    let done = false;
    void loading.finally(() => (done = true));
    while (!done) {
      await new Promise((tick) => setTimeout(tick, 0));
      pending.splice(0).forEach((go) => go());
    }
    return loading;
  };
  return { source, state, settle };
}

describe("a report's pictures", () => {
  it("loads at most four at a time, encodes images and gives null for missing or other files", async () => {
    const { source, state, settle } = heldSource({ 1: "image/png", 2: "image/jpeg", 3: "missing", 4: "application/pdf", 5: "image/gif", 6: "image/png" });
    const store = new PictureStore(source);
    const pictures = await settle(store.load("a", [1, 2, 3, 4, 5, 6]));
    expect(state.most).toBe(AT_ONCE);
    expect(pictures).toEqual({ 1: new Uint8Array([1, 255]), 2: new Uint8Array([2, 255]), 3: null, 4: null, 5: new Uint8Array([5, 255]), 6: new Uint8Array([6, 255]) });
    // Loaded pictures are reused; unavailable ones are asked for again.
    await settle(store.load("a", [1, 3]));
    expect(state.reads.filter((id) => id === 1)).toHaveLength(1);
    expect(state.reads.filter((id) => id === 3)).toHaveLength(2);
  });

  it(`keeps ${KEPT}, the open report's before the others`, async () => {
    const files = Object.fromEntries(Array.from({ length: KEPT + 10 }, (_, index) => [index + 1, "image/png"]));
    const { source, state, settle } = heldSource(files);
    const store = new PictureStore(source);
    const closed = Array.from({ length: KEPT - 2 }, (_, index) => index + 3);
    await settle(store.load("closed", closed));
    store.release("closed");
    const open = [1, 2, KEPT + 1, KEPT + 2];
    await settle(store.load("open", open));
    state.reads.length = 0;
    await settle(store.load("open", open));
    expect(state.reads).toEqual([]);
    // The closed report's oldest two made room.
    await settle(store.load("other", [3, 4, 5]));
    expect(state.reads).toEqual([3, 4]);
  });

  it("draws each item with the edits given, and keeps a re-cropped item apart from its plain one", async () => {
    const { source, state, settle } = heldSource({ 1: "image/png", 2: "image/png" });
    const store = new PictureStore(source);
    const turned: ImageEdits = { rotation: 90, left: 0.5, top: 0, right: 0, bottom: 0.25 };
    await settle(store.load("chart", [1, 2], new Map([[1, turned]])));
    expect(state.edits).toEqual([
      [1, turned],
      [2, DEFAULT_EDITS],
    ]);
    // The same edits again are the picture kept; the item without them is another picture.
    await settle(store.load("chart", [1], new Map([[1, { ...turned }]])));
    await settle(store.load("report", [1]));
    expect(state.edits).toEqual([
      [1, turned],
      [2, DEFAULT_EDITS],
      [1, DEFAULT_EDITS],
    ]);
  });

  it("are the media items the model's groups draw, each once", () => {
    const group = (mediaId?: number) => ({ heading: "", lines: [], divider: false, ...(mediaId ? { picture: { mediaId, guid: "g" } } : {}) });
    const model: ReportModel = { title: "", titleRule: true, names: [], blocks: [{ type: "groups", groups: [group(2), group(), group(1), group(2)] }] };
    expect(picturesOf(model)).toEqual([2, 1]);
  });
});
