// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanUpPage } from "../testing/render";

afterEach(cleanUpPage);

const KEY = "kivora-place-online-services";

async function load(stored: Record<string, string> = {}) {
  for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
  return import("./placeOnlineServices");
}

describe("reading the record", () => {
  it.each([
    [undefined, { onlineTiles: false, onlineSearch: false, mapStyle: "themed" }],
    ["not json", { onlineTiles: false, onlineSearch: false, mapStyle: "themed" }],
    ["[true]", { onlineTiles: false, onlineSearch: false, mapStyle: "themed" }],
    ['{"onlineTiles":"true","onlineSearch":1}', { onlineTiles: false, onlineSearch: false, mapStyle: "themed" }],
    ['{"onlineTiles":true}', { onlineTiles: true, onlineSearch: false, mapStyle: "standard" }],
    ['{"onlineTiles":true,"mapStyle":"aerial"}', { onlineTiles: true, onlineSearch: false, mapStyle: "standard" }],
    ['{"onlineSearch":true,"mapStyle":"satellite"}', { onlineTiles: false, onlineSearch: true, mapStyle: "satellite" }],
  ])("reads %s", async (text, expected) => {
    const { readPlaceOnlineServices } = await load();
    expect(readPlaceOnlineServices(text)).toEqual(expected);
  });

  it("starts from the stored record, else from the former product's", async () => {
    const { getPlaceOnlineServices } = await load({ "osmerine-place-online-services": '{"onlineTiles":true}' });
    expect(getPlaceOnlineServices()).toEqual({ onlineTiles: true, onlineSearch: false, mapStyle: "standard" });
  });
});

describe("updating", () => {
  it("merges the change, writes the whole record and tells every subscriber", async () => {
    const services = await load({ [KEY]: '{"onlineSearch":true}' });
    const { renderHook } = await import("../testing/render");
    const first = await renderHook(() => services.usePlaceOnlineServices(), {});
    const second = await renderHook(() => services.usePlaceOnlineServices(), {});
    const { act } = await import("react");
    await act(async () => services.updatePlaceOnlineServices({ mapStyle: "satellite" }));
    const expected = { onlineTiles: false, onlineSearch: true, mapStyle: "satellite" };
    expect(first.current()).toEqual(expected);
    expect(second.current()).toEqual(expected);
    expect(JSON.parse(localStorage.getItem(KEY)!)).toEqual(expected);
  });

  it("keeps the change for the page when storage refuses it", async () => {
    const services = await load();
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("full");
    });
    services.updatePlaceOnlineServices({ onlineTiles: true });
    expect(services.getPlaceOnlineServices().onlineTiles).toBe(true);
    vi.restoreAllMocks();
  });
});

describe("the page's content policy", () => {
  afterEach(() => document.head.querySelectorAll("meta[http-equiv]").forEach((meta) => meta.remove()));

  const policies = () => [...document.head.querySelectorAll("meta[http-equiv='Content-Security-Policy']")].map((meta) => meta.getAttribute("content"));
  const narrowed = ["img-src 'self' data: blob:"];

  it("is narrowed while online tiles are off, and turning them on reloads the page", async () => {
    const services = await load();
    const reload = vi.fn();
    services.startHoldingPolicyToChoice(reload);
    expect(policies()).toEqual(narrowed);
    const { renderHook } = await import("../testing/render");
    const view = await renderHook(() => services.usePlaceOnlineServices(), {});
    const { act } = await import("react");
    await act(async () => services.updatePlaceOnlineServices({ mapStyle: "satellite" }));
    expect(view.current().mapStyle).toBe("satellite");
    expect(policies()).toEqual(narrowed);
    expect(reload).not.toHaveBeenCalled();
    await act(async () => services.updatePlaceOnlineServices({ onlineTiles: true }));
    // The views are not told: they would ask for tiles the narrowed policy refuses.
    expect(reload).toHaveBeenCalledTimes(1);
    expect(view.current().onlineTiles).toBe(false);
    expect(JSON.parse(localStorage.getItem(KEY)!).onlineTiles).toBe(true);
  });

  it("is narrowed at once when online tiles go off", async () => {
    const services = await load({ [KEY]: '{"onlineTiles":true}' });
    const reload = vi.fn();
    services.startHoldingPolicyToChoice(reload);
    expect(policies()).toEqual([]);
    services.updatePlaceOnlineServices({ onlineTiles: false });
    expect(policies()).toEqual(narrowed);
    services.updatePlaceOnlineServices({ onlineTiles: false });
    expect(policies()).toEqual(narrowed);
    expect(reload).not.toHaveBeenCalled();
  });
});
