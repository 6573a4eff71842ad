import { describe, expect, it, vi } from "vitest";
import { readTreeLoad, type ReportPerson, type TreeLoad } from "./reportData";
import { PEOPLE_PART, partsJoiner, partsSender, postViewInParts, viewJoiner } from "./treeParts";

// Three parts of the snapshot as the back end gives them, each of some megabytes.
const TEXT_PART = 2 << 20;
const snapshot = Array.from({ length: 3 }, (_, id) => JSON.stringify({ people: [{ id, note: "x".repeat(TEXT_PART) }] }));
const tree: TreeLoad = { snapshot, supplement: { media: [] }, bibliography: [] };

describe("the tree's data between the window and the worker", () => {
  it("goes to the worker in its parts of text and arrives whole, in order with the messages around it", async () => {
    const posted: unknown[] = [];
    const send = partsSender((message) => posted.push(message));
    const handled: unknown[] = [];
    const receive = partsJoiner((message) => handled.push(structuredClone(message)));
    send({ type: "first" });
    send({ type: "load", id: 1, tree });
    send({ type: "model", id: 2 });
    await vi.waitFor(() => expect(posted).toHaveLength(snapshot.length + 3));
    expect(posted.every((message) => JSON.stringify(message).length < TEXT_PART * 1.1)).toBe(true);
    posted.forEach(receive);
    const read = (message: unknown) => {
      const carried = (message as { tree?: TreeLoad }).tree;
      return carried ? { ...(message as object), tree: readTreeLoad(carried) } : message;
    };
    expect(handled.map(read)).toEqual([{ type: "first" }, { type: "load", id: 1, tree: readTreeLoad(tree) }, { type: "model", id: 2 }]);
  });

  it("leaves a part it cannot read to the engine, and reads the next tree's parts afresh", async () => {
    const posted: unknown[] = [];
    const send = partsSender((message) => posted.push(message));
    const handled: TreeLoad[] = [];
    const receive = partsJoiner((message) => handled.push((message as { tree: TreeLoad }).tree));
    send({ type: "load", id: 1, tree: { ...tree, snapshot: [snapshot[0], '{"people":[', snapshot[1]] } });
    send({ type: "load", id: 2, tree });
    await vi.waitFor(() => expect(posted).toHaveLength(8));
    posted.forEach(receive);
    expect(() => readTreeLoad(handled[0])).toThrow(SyntaxError);
    expect(readTreeLoad(handled[1])).toEqual(readTreeLoad(tree));
  });

  it.each([
    ["a view of many people", PEOPLE_PART * 2 + 5, 4],
    ["a small view", 3, 1],
  ])("brings %s back to the window whole", (_, count, posts) => {
    const people: ReportPerson[] = Array.from({ length: count }, (_, id) => ({ id, names: [{ given: `P${id}` }] }));
    const reply = { type: "loaded", id: 7, view: { people, couples: [], citations: [], preferred_parents: [], media: [] } };
    const posted: unknown[] = [];
    postViewInParts((part) => posted.push(structuredClone(part)), reply);
    const replies: unknown[] = [];
    const join = viewJoiner((answer) => replies.push(answer));
    [...posted, { type: "model", id: 8 }].forEach(join);
    expect(posted).toHaveLength(posts);
    expect(replies).toEqual([reply, { type: "model", id: 8 }]);
  });
});
