// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanUpPage, renderHook } from "../testing/render";
import { useFrameLater, useTrueLater } from "./frameLater";

let frames: FrameRequestCallback[] = [];

// Draws one frame: its callbacks, then the task after it.
async function drawFrame() {
  await act(async () => {
    frames.splice(0).forEach((frame) => frame(0));
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

beforeEach(() => {
  frames = [];
  vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
  vi.stubGlobal("cancelAnimationFrame", (id: number) => (frames[id - 1] = () => {}));
});
afterEach(cleanUpPage);

describe("useFrameLater", () => {
  it("shows a change once the frame after it is drawn, and the newest of changes made meanwhile", async () => {
    const rendered = await renderHook(({ value }: { value: string }) => useFrameLater(value), { value: "a" });
    await rendered.rerender({ value: "b" });
    expect(rendered.current()).toBe("a");
    await rendered.rerender({ value: "c" });
    expect(frames).toHaveLength(1);
    await drawFrame();
    expect(rendered.current()).toBe("c");
    await drawFrame();
    expect(rendered.current()).toBe("c");
  });

  it("waits the frames asked for; readiness is lost at once and comes back late", async () => {
    const rendered = await renderHook(({ value }: { value: boolean }) => [useFrameLater(value, 2), useTrueLater(value, 2)], { value: true });
    await rendered.rerender({ value: false });
    expect(rendered.current()).toEqual([true, false]);
    await drawFrame();
    expect(rendered.current()).toEqual([true, false]);
    await drawFrame();
    expect(rendered.current()).toEqual([false, false]);
    await rendered.rerender({ value: true });
    await drawFrame();
    expect(rendered.current()).toEqual([false, false]);
    await drawFrame();
    expect(rendered.current()).toEqual([true, true]);
  });

  it("stops waiting when it goes", async () => {
    const rendered = await renderHook(({ value }: { value: number }) => useFrameLater(value), { value: 1 });
    await rendered.rerender({ value: 2 });
    await rendered.unmount();
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    await drawFrame();
    expect(errors).not.toHaveBeenCalled();
    expect(frames).toEqual([]);
  });
});
