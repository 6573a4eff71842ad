// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanUpPage, renderHook } from "../testing/render";
import { useElementHeight } from "./elementHeight";

afterEach(cleanUpPage);

describe("useElementHeight", () => {
  it("measures at once, and a resize in the next frame rather than inside the observer's delivery", async () => {
    const observed: (() => void)[] = [];
    vi.stubGlobal(
      "ResizeObserver",
      class {
        constructor(callback: () => void) {
          observed.push(callback);
        }
        observe() {}
        disconnect() {}
      },
    );
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
    vi.stubGlobal("cancelAnimationFrame", () => {});
    let height = 120;
    const element = document.createElement("div");
    Object.defineProperty(element, "clientHeight", { get: () => height });
    const rendered = await renderHook(() => useElementHeight({ current: element }, 50), null);
    expect(rendered.current()).toBe(120);

    height = 80;
    await act(async () => observed[0]());
    expect(rendered.current()).toBe(120);
    await act(async () => frames.splice(0).forEach((frame) => frame(0)));
    expect(rendered.current()).toBe(80);
  });
});
