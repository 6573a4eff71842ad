// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { thumbnailCache } from "../backend/mediaCaches";
import { gridStep } from "./gridKeys";
import { acceptedProposals, chooseFile, repairRows, setAccepted } from "./missingMedia";
import type { MediaRow, RepairProposal } from "./mediaModel";
import { targetChoices } from "./RecordTargetPicker";
import { secondsPerSlide, slideKey, stepIndex } from "./slideshow";
import { LOOK_AHEAD, nearView, ThumbnailMaker, thumbnailRequest } from "./thumbnails";

describe("slideshow", () => {
  it.each([
    ["5", 5],
    ["1", 1],
    ["60", 60],
    ["61", 60],
    ["-3", 1],
    ["0", 5],
    ["", 5],
    ["soon", 5],
    ["7.8", 7],
  ])("%j seconds per slide is %i", (typed, seconds) => {
    expect(secondsPerSlide(typed)).toBe(seconds);
  });

  it("takes arrows and space except in fields, lists and editable text, and space on a button", () => {
    const make = (html: string) => {
      const holder = document.createElement("div");
      holder.innerHTML = html;
      return holder.firstElementChild as HTMLElement;
    };
    const plain = make("<div></div>");
    expect([slideKey("ArrowRight", plain), slideKey("ArrowLeft", plain), slideKey(" ", plain), slideKey("Enter", plain)]).toEqual(["next", "previous", "toggle", null]);
    for (const html of ["<input>", "<textarea></textarea>", "<select></select>", '<div role="listbox"></div>']) {
      expect([slideKey("ArrowRight", make(html)), slideKey(" ", make(html))]).toEqual([null, null]);
    }
    const editable = make('<div contenteditable="true"></div>');
    Object.defineProperty(editable, "isContentEditable", { value: true });
    expect(slideKey("ArrowLeft", editable)).toBeNull();
    const button = make("<button></button>");
    expect([slideKey(" ", button), slideKey("ArrowRight", button)]).toEqual([null, "next"]);
  });

  it("wraps around both ends", () => {
    expect([stepIndex(2, 3, 1), stepIndex(0, 3, -1), stepIndex(0, 0, 1)]).toEqual([0, 2, 0]);
  });
});

describe("missing media acceptance", () => {
  const proposal = (id: number, more: Partial<RepairProposal>): RepairProposal => ({ id, expected_path: `media/${id}.jpg`, source_path: null, candidates: [], status: "missing", chosen: false, ...more });
  const proposals = [
    proposal(1, { status: "verified", source_path: "/new/1.jpg" }),
    proposal(2, { status: "mismatch", candidates: ["/new/2.JPG"] }),
    proposal(3, { status: "missing" }),
  ];

  it("accepts nothing at first, a verified row neither, and no row without a file", () => {
    const rows = repairRows(proposals);
    expect(acceptedProposals(rows)).toEqual([]);
    expect(acceptedProposals(setAccepted(rows, 2, true))).toEqual([]);
    expect(acceptedProposals(setAccepted(rows, 0, true))).toEqual([proposals[0]]);
  });

  it("a chosen candidate sets the path and chosen and accepts; no choice undoes all three", () => {
    const chosen = chooseFile(repairRows(proposals), 1, "/new/2.JPG");
    expect(acceptedProposals(chosen)).toEqual([{ ...proposals[1], source_path: "/new/2.JPG", chosen: true }]);
    const cleared = chooseFile(chosen, 1, null);
    expect(cleared[1]).toEqual({ proposal: proposals[1], accepted: false });
  });
});

describe("thumbnails", () => {
  const item = (id: number): MediaRow => ({ id, file_name: `${id}.jpg`, caption: null, description: null, date_text: null, private: false, guid: `g${id}`, exists: true, size: 1, uses: 0, edits: "" });
  let frames: (() => void)[];
  // A task of its own runs after every promise a step settled.
  const settled = () => new Promise((resolve) => setTimeout(resolve, 0));
  const runFrames = async () => {
    await settled();
    while (frames.length > 0) {
      frames.shift()!();
      await settled();
    }
  };
  // Each picture is its thumbnail's address once loaded; drawing hands it on.
  const maker = (load: (row: MediaRow) => Promise<string>, draw = async (url: string) => url) =>
    new ThumbnailMaker({ load, draw, nextFrame: (run) => frames.push(run) });
  beforeEach(() => {
    frames = [];
    thumbnailCache.clear();
  });
  afterEach(() => thumbnailCache.clear());

  it("asks for the thumbnail's size and the part of the picture that its edits keep", () => {
    const asked = (edits: string) => thumbnailRequest({ ...item(7), edits });
    expect([asked(""), asked("[90,0.1,0.2,0.3,0.2]"), asked('{"rotation":0,"left":0.5,"top":0,"right":0,"bottom":0.25}'), asked("[0,0.6,0,0.6,0]")]).toEqual([
      { id: 7, size: 400, keptWidth: 1, keptHeight: 1 },
      { id: 7, size: 400, keptWidth: expect.closeTo(0.6), keptHeight: expect.closeTo(0.6) },
      { id: 7, size: 400, keptWidth: 0.5, keptHeight: 0.75 },
      // Edits that are not valid draw the whole picture.
      { id: 7, size: 400, keptWidth: 1, keptHeight: 1 },
    ]);
  });

  it("counts a cell as near within the margin of the view", () => {
    expect([nearView(0, 100, 500, 900), nearView(0, 200, 500, 900), nearView(1200, 1300, 500, 900), nearView(1201, 1300, 500, 900)]).toEqual([false, true, true, false]);
  });

  it("makes one at a time, only what is still wanted, and keeps no failure", async () => {
    const made: number[] = [];
    const make = vi.fn(async (row: MediaRow) => {
      made.push(row.id);
      if (row.id === 2) throw new Error("broken");
      return `blob:${row.id}`;
    });
    const first = maker(make);
    first.want([item(1), item(2), item(3)]);
    first.want([item(1), item(2)]);
    expect(make).not.toHaveBeenCalled();
    await runFrames();
    expect(made).toEqual([1, 2]);
    expect(first.state(item(1))).toEqual({ url: "blob:1" });
    expect(first.state(item(2))).toBe("failed");
    expect(first.state(item(3))).toBe("loading");
    expect(thumbnailCache.size).toBe(1);

    const again = maker(make);
    expect(again.state(item(2))).toBe("loading");
    again.want([item(1), item(2)]);
    await runFrames();
    expect(made).toEqual([1, 2, 2]);
  });

  it("resumes after a stop that came while a picture was drawn, as a view shown again does", async () => {
    let finish = (_url: string) => {};
    const make = vi.fn((row: MediaRow) => (row.id === 1 ? new Promise<string>((resolve) => (finish = resolve)) : Promise.resolve(`blob:${row.id}`)));
    const stopped = maker(make);
    stopped.want([item(1)]);
    frames.shift()!();
    stopped.stop();
    finish("blob:1");
    await runFrames();
    stopped.start();
    stopped.want([item(2)]);
    await runFrames();
    expect(stopped.state(item(2))).toEqual({ url: "blob:2" });
  });

  it("draws a changed picture anew", () => {
    const changed = maker(async () => "blob:x");
    thumbnailCache.set(JSON.stringify([1, "g1", ""]), "blob:old");
    expect(changed.state(item(1))).toEqual({ url: "blob:old" });
    expect(changed.state({ ...item(1), edits: "[90,0.0,0.0,0.0,0.0]" })).toBe("loading");
  });

  it("loads a few ahead but draws one at a time in the view's order, and not what left the view", async () => {
    const finish = new Map<number, () => void>();
    // Those after the first few load at once.
    const load = vi.fn((row: MediaRow) =>
      row.id > LOOK_AHEAD ? Promise.resolve(`blob:${row.id}`) : new Promise<string>((resolve) => finish.set(row.id, () => resolve(`blob:${row.id}`))),
    );
    const drawn: string[] = [];
    let drawing = 0;
    const ahead = maker(load, async (url) => {
      drawing += 1;
      expect(drawing).toBe(1);
      await Promise.resolve();
      drawing -= 1;
      drawn.push(url);
      return url;
    });
    const near = Array.from({ length: LOOK_AHEAD + 2 }, (_, index) => item(index + 1));
    ahead.want(near);
    frames.shift()!();
    expect(load.mock.calls.map(([row]) => row.id)).toEqual(near.slice(0, LOOK_AHEAD).map((row) => row.id));
    // The second finishes first, and the third leaves the view while it loads.
    finish.get(2)!();
    ahead.want(near.filter((row) => row.id !== 3));
    finish.get(3)!();
    finish.get(1)!();
    await vi.waitFor(() => expect(drawn).toEqual(["blob:1"]));
    for (let id = 4; id <= LOOK_AHEAD; id += 1) finish.get(id)!();
    await runFrames();
    expect(drawn).toEqual(near.filter((row) => row.id !== 3).map((row) => `blob:${row.id}`));
    expect(ahead.state(item(3))).toBe("loading");
  });
});

describe("grid keys", () => {
  const group = (name: string, ids: number[]) => ({ name, items: ids.map((id) => ({ id }) as MediaRow) });
  // Three columns: A holds 1–5 (rows 1 2 3 / 4 5), B holds 6–7.
  const groups = [group("A", [1, 2, 3, 4, 5]), group("Empty", []), group("B", [6, 7])];
  it.each([
    [1, "ArrowRight", 2],
    [5, "ArrowRight", 6],
    [6, "ArrowLeft", 5],
    [1, "ArrowLeft", null],
    [7, "ArrowRight", null],
    [2, "ArrowDown", 5],
    [3, "ArrowDown", 5],
    [5, "ArrowDown", 7],
    [4, "ArrowDown", 6],
    [6, "ArrowUp", 4],
    [7, "ArrowUp", 5],
    [5, "ArrowUp", 2],
    [2, "ArrowUp", null],
    [4, "Home", 1],
    [1, "End", 7],
    [null, "ArrowDown", 1],
  ] as const)("from %j, %s selects %j", (from, key, to) => {
    expect(gridStep(groups, from, key, 3)).toBe(to);
  });
});

describe("record targets", () => {
  const person = { id: 4, names: [{ given: "Ann", surname: "Lee", preferred: true }], facts: [{ id: 9, tag: "BIRT", owner: { kind: "person", id: 4 } }], spouses: [] };
  it.each([
    [null, []],
    [{ kind: "fact", id: 9 }, []],
    [{ kind: "person", id: 4 }, []],
    [{ kind: "fact", id: 31 }, ["Selected shared fact #31"]],
  ])("a fact chosen elsewhere, %j, adds %j", (chosen, extra) => {
    expect(targetChoices(person as never, chosen).map((choice) => choice.label)).toEqual(["Person: Ann Lee", "Birth · undated", ...extra]);
  });
});
