// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fixtureAsset } from "../testing/mapFixture";
import { byText, cleanUpPage, renderUi, until, user, type RenderedUi } from "../testing/render";
import type { MapPlace, PlaceMapProps } from "./PlaceMap";

vi.mock("../../generated/offline-basemap.js", () => ({ default: fixtureAsset }));

// Leaflet measures its container; the test page has no layout, so the map is given a size.
const WIDTH = 800;
const HEIGHT = 400;
beforeEach(() => {
  for (const [name, size] of [["clientWidth", WIDTH], ["clientHeight", HEIGHT]] as const) {
    vi.spyOn(HTMLElement.prototype, name, "get").mockImplementation(function (this: HTMLElement) {
      return this.classList.contains("place-map-view") ? size : 0;
    });
  }
});
afterEach(async () => {
  vi.restoreAllMocks();
  await cleanUpPage();
});

const places: MapPlace[] = [
  { id: 1, name: "Leeds <b>bold</b>", latitude: 53.8, longitude: -1.55 },
  { id: 2, name: "Too far north", latitude: 95, longitude: 0 },
  { id: 3, name: "Nowhere", latitude: null, longitude: null },
  { id: 4, name: "Not a number", latitude: Number.NaN, longitude: 3 },
  { id: 5, name: "Suva", latitude: -18.1, longitude: 178.4 },
];

async function showMap(props: Partial<PlaceMapProps> = {}): Promise<RenderedUi & { view: HTMLElement }> {
  const { PlaceMap } = await import("./PlaceMap");
  const rendered = await renderUi(<PlaceMap places={[]} selectedId={null} onSelect={() => {}} {...props} />);
  const view = await until(() => rendered.container.querySelector<HTMLElement>(".place-map-view.leaflet-container"));
  return { ...rendered, view };
}

// The test page's wheel events lack the pointer's modifiers and position; they are set here.
function wheel(init: { deltaY: number; ctrlKey?: boolean; clientX?: number; clientY?: number }): WheelEvent {
  const event = new WheelEvent("wheel", { deltaY: init.deltaY, bubbles: true, cancelable: true });
  for (const key of ["ctrlKey", "clientX", "clientY"] as const) Object.defineProperty(event, key, { value: init[key] ?? (key === "ctrlKey" ? false : 0) });
  return event;
}

function pins(view: HTMLElement): HTMLElement[] {
  return [...view.querySelectorAll<HTMLElement>(".place-pin")];
}

function labels(view: HTMLElement, kind: "country" | "town"): string[] {
  return [...view.querySelectorAll(`.offline-label-${kind}`)].map((label) => label.textContent ?? "");
}

describe("pins", () => {
  it("pins only places with coordinates in range, names as text, the selected one larger and on top", async () => {
    const { view } = await showMap({ places, selectedId: 5 });
    expect(pins(view).map((pin) => pin.getAttribute("aria-label"))).toEqual(["Leeds <b>bold</b>", "Suva"]);
    expect(pins(view).map((pin) => pin.title)).toEqual(["Leeds <b>bold</b>", "Suva"]);
    expect(view.querySelector("b")).toBeNull();
    const selected = view.querySelector<HTMLElement>(".place-pin-selected")!;
    expect(selected.title).toBe("Suva");
    expect(Number(selected.style.zIndex)).toBeGreaterThan(Number(pins(view)[0].style.zIndex));
  });

  it("selects a place from its pin without the click reaching the map", async () => {
    const onSelect = vi.fn();
    const onLocate = vi.fn();
    const { view } = await showMap({ places, selectedId: null, onSelect, onLocate, placing: true });
    await user(() => void pins(view)[1].dispatchEvent(new MouseEvent("click", { bubbles: true, clientX: 10, clientY: 10 })));
    expect(onSelect).toHaveBeenCalledWith(5);
    expect(onLocate).not.toHaveBeenCalled();
  });

  it("reports a click while placing with the longitude wrapped past the date line", async () => {
    const onLocate = vi.fn();
    const near = [{ id: 7, name: "Taveuni", latitude: -16.8, longitude: 179.9 }];
    const { view } = await showMap({ places: near, selectedId: 7, onLocate, placing: true });
    expect(view.classList.contains("placing")).toBe(true);
    // At zoom 8 a degree of longitude is about 182 pixels: 300 pixels east of the pin is past 180°.
    await user(() => void view.dispatchEvent(new MouseEvent("click", { bubbles: true, clientX: WIDTH / 2 + 300, clientY: HEIGHT / 2 })));
    expect(onLocate).toHaveBeenCalledTimes(1);
    const [latitude, longitude] = onLocate.mock.calls[0];
    expect(latitude).toBeCloseTo(-16.8, 0);
    expect(longitude).toBeGreaterThan(-180);
    expect(longitude).toBeLessThan(-178);
  });

  it("keeps the map's own classes, and with them its clipping, while placing starts and ends", async () => {
    const { PlaceMap } = await import("./PlaceMap");
    const { view, rerender } = await showMap({ placing: false });
    for (const placing of [true, false]) {
      await rerender(<PlaceMap places={[]} selectedId={null} onSelect={() => {}} placing={placing} />);
      expect([view.classList.contains("leaflet-container"), view.classList.contains("placing")]).toEqual([true, placing]);
    }
  });

  it("reports a pin dragged across the date line with its longitude wrapped", async () => {
    const onLocate = vi.fn();
    const near = [{ id: 7, name: "Taveuni", latitude: -16.8, longitude: 179.9 }];
    const { view } = await showMap({ places: near, selectedId: 7, onLocate });
    const pin = view.querySelector<HTMLElement>(".place-pin-selected")!;
    // A left-button mouse event as Leaflet reads one (the test page leaves out `which`).
    const mouse = (type: string, x: number) => {
      const event = new MouseEvent(type, { bubbles: true, button: 0, clientX: x, clientY: HEIGHT / 2 });
      Object.defineProperty(event, "which", { value: 1 });
      return event;
    };
    await user(() => {
      pin.dispatchEvent(mouse("mousedown", WIDTH / 2));
      pin.dispatchEvent(mouse("mousemove", WIDTH / 2 + 150));
      pin.dispatchEvent(mouse("mousemove", WIDTH / 2 + 300));
      pin.dispatchEvent(mouse("mouseup", WIDTH / 2 + 300));
    });
    expect(onLocate).toHaveBeenCalledTimes(1);
    const [, longitude] = onLocate.mock.calls[0];
    expect(longitude).toBeGreaterThan(-180);
    expect(longitude).toBeLessThan(-178);
  });

  it("shows the whole world at zoom 2 without places, and zooms to the selected place", async () => {
    const rendered = await showMap();
    // Zoom 2: the largest countries are named, no towns yet.
    expect(labels(rendered.view, "country")).toEqual(["Bigland"]);
    expect(labels(rendered.view, "town")).toEqual([]);
    const { PlaceMap } = await import("./PlaceMap");
    const centred = [{ id: 9, name: "Centre", latitude: 50.5, longitude: 10.5 }];
    await rendered.rerender(<PlaceMap places={centred} selectedId={9} onSelect={() => {}} />);
    // Zoom 8, offline: every town rank up to 9 near the pin, and no country names.
    expect(labels(rendered.view, "country")).toEqual([]);
    expect(labels(rendered.view, "town")).toEqual(["Town 0", "Town 1", "Town 2", "Town 3", "Town 4", "Town 5", "Town 6", "Town 7", "Town 8", "Town 9"]);
  });
});

describe("the base map", () => {
  // The test page has no canvas: a stand-in records each drawing's land colour (its first fill)
  // and, for each clearing, its rectangle in the bitmap's pixels.
  function recordDrawings(clearings: number[][] = []): string[] {
    const drawings: string[] = [];
    const context = {
      fillStyle: "",
      fills: 0,
      transform: [1, 0, 0, 1, 0, 0],
      fill() {
        if (this.fills++ % 2 === 0) drawings.push(this.fillStyle);
      },
      setTransform(...transform: number[]) {
        this.transform = transform;
      },
      clearRect(x: number, y: number, width: number, height: number) {
        const [a, , , d, e, f] = this.transform;
        clearings.push([a * x + e, d * y + f, a * width, d * height]);
      },
    };
    const noop = () => {};
    for (const name of ["beginPath", "moveTo", "lineTo", "closePath", "stroke", "setLineDash"]) Object.assign(context, { [name]: noop });
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(function (this: HTMLCanvasElement) {
      return this.classList.contains("offline-base-map") ? (context as unknown as CanvasRenderingContext2D) : null;
    } as typeof HTMLCanvasElement.prototype.getContext);
    return drawings;
  }

  it("draws once per view in the theme's colours, and again only when a theme change alters them", async () => {
    const style = document.head.appendChild(document.createElement("style"));
    style.textContent = `.place-map-view { --map-land: rgb(1, 2, 3); }
      :root[data-theme="dark"] .place-map-view { --map-land: rgb(4, 5, 6); }`;
    try {
      const drawings = recordDrawings();
      const { view } = await showMap();
      const canvas = view.querySelector<HTMLCanvasElement>("canvas.offline-base-map")!;
      expect(Number(canvas.dataset.land)).toBeGreaterThan(0);
      await until(() => drawings.length > 0);
      const drawn = drawings.length;
      expect(drawings.at(-1)).toBe("rgb(1, 2, 3)");
      // A change that leaves the colours as they are draws nothing: the map's observer, made
      // before this one, has seen it once this one has.
      const root = document.documentElement;
      await new Promise<void>((seen) => {
        const after = new MutationObserver(() => (after.disconnect(), seen()));
        after.observe(root, { attributes: true });
        root.setAttribute("data-theme", "light");
      });
      await user(() => root.setAttribute("data-theme", "dark"));
      await until(() => drawings.length > drawn);
      expect(drawings.slice(drawn)).toEqual(["rgb(4, 5, 6)"]);
    } finally {
      style.remove();
      document.documentElement.removeAttribute("data-theme");
    }
  });

  it("clears the whole bitmap before it draws a moved view", async () => {
    const clearings: number[][] = [];
    const drawings = recordDrawings(clearings);
    const { view } = await showMap();
    await until(() => drawings.length > 0);
    await user(() => void view.dispatchEvent(wheel({ deltaY: 120 })));
    const canvas = view.querySelector<HTMLCanvasElement>("canvas.offline-base-map")!;
    await until(() => clearings.length > 0);
    expect(clearings.at(-1)).toEqual([0, 0, canvas.width, canvas.height]);
  });
});

describe("online tiles", () => {
  it("makes no tile layer and no request while they are off, whatever the style", async () => {
    const fetch = vi.fn();
    vi.stubGlobal("fetch", fetch);
    const { view, container } = await showMap({ places });
    for (const style of ["Standard", "Satellite", "Themed"]) {
      await user(() => byText<HTMLLabelElement>(container, ".place-map-style label", style).querySelector("input")!.click());
      expect(view.dataset.tileLayer).toBe("none");
      expect(view.querySelector(".leaflet-tile-pane")!.children).toHaveLength(0);
      expect(view.querySelector("img")).toBeNull();
    }
    expect(fetch).not.toHaveBeenCalled();
  });

  it("shows the satellite hint while tiles are off, and its button turns them on", async () => {
    const { view, container } = await showMap();
    await user(() => byText<HTMLLabelElement>(container, ".place-map-style label", "Satellite").querySelector("input")!.click());
    expect(container.querySelector(".place-map-satellite")!.textContent).toContain(
      "Satellite imagery is downloaded from tiles.maps.eox.at, so it needs online map tiles, which are off. The offline base map is shown and nothing has been requested.",
    );
    await user(() => byText(container, "button", "Turn on online map tiles").click());
    expect(view.dataset.tileLayer).toBe("satellite");
    expect(view.dataset.onlineTiles).toBe("on");
    expect(view.querySelector(".leaflet-tile-pane .leaflet-layer")).not.toBeNull();
    expect(container.querySelector(".place-map-satellite")).toBeNull();
  });

  it("switches every open map at once when one map turns them on", async () => {
    const first = await showMap();
    const second = await showMap();
    const box = first.container.querySelector<HTMLInputElement>(".place-map-online input")!;
    await user(() => box.click());
    for (const map of [first, second]) {
      expect(map.view.dataset.onlineTiles).toBe("on");
      // Turned on from Themed, the style becomes Standard, the street map.
      expect(map.view.dataset.mapStyle).toBe("standard");
      expect(map.view.dataset.tileLayer).toBe("street");
    }
    expect(JSON.parse(localStorage.getItem("kivora-place-online-services")!)).toEqual({
      onlineTiles: true,
      onlineSearch: false,
      mapStyle: "standard",
    });
  });

  it("keeps drawn tiles while offline with a notice, and clears it back online", async () => {
    localStorage.setItem("kivora-place-online-services", JSON.stringify({ onlineTiles: true, mapStyle: "standard" }));
    const { container } = await showMap();
    const online = vi.spyOn(navigator, "onLine", "get").mockReturnValue(false);
    await user(() => void window.dispatchEvent(new Event("offline")));
    expect(container.querySelector(".place-map-tiles")!.textContent).toBe(
      "You are offline. Street tiles already shown stay; elsewhere the offline base map is shown. Your place details are still available. Retry street tiles",
    );
    online.mockReturnValue(true);
    await user(() => void window.dispatchEvent(new Event("online")));
    expect(container.querySelector(".place-map-tiles")).toBeNull();
  });

  it("says when tiles fail to load while online, until one loads", async () => {
    localStorage.setItem("kivora-place-online-services", JSON.stringify({ onlineTiles: true, mapStyle: "satellite" }));
    const { view, container } = await showMap();
    const tiles = [...view.querySelectorAll<HTMLImageElement>(".leaflet-tile-pane img")];
    expect(tiles[0].src).toMatch(/^https:\/\/tiles\.maps\.eox\.at\/.*\/2\/\d\/\d\.jpg$/);
    await user(() => void tiles[0].dispatchEvent(new Event("error")));
    expect(container.querySelector(".place-map-tiles")!.textContent).toBe(
      "Some online satellite tiles could not load; the offline base map is shown instead. Check your connection, then retry. Retry satellite tiles",
    );
    await user(() => void tiles[1].dispatchEvent(new Event("load")));
    expect(container.querySelector(".place-map-tiles")).toBeNull();
  });
});

describe("start", () => {
  it("shows the start error when the map cannot load, and Retry loads it again", async () => {
    let fail = true;
    vi.doMock("../../generated/offline-basemap.js", () => {
      if (fail) throw new Error("gone");
      return { default: fixtureAsset };
    });
    const { PlaceMap } = await import("./PlaceMap");
    const { container } = await renderUi(<PlaceMap places={[]} selectedId={null} onSelect={() => {}} />);
    const notice = await until(() => container.querySelector('[role="alert"]'));
    expect(notice.textContent).toContain("The map could not start. Retry to load it again.");
    fail = false;
    vi.resetModules();
    await user(() => byText(container, "button", "Retry map").click());
    await until(() => container.querySelector(".leaflet-container"));
    expect(container.querySelector('[role="alert"]')).toBeNull();
  });

  it("keeps a wheel over the map from scrolling the page", async () => {
    const { view } = await showMap();
    for (const ctrlKey of [false, true]) {
      const event = wheel({ deltaY: 120, ctrlKey });
      await user(() => void view.dispatchEvent(event));
      expect(event.defaultPrevented).toBe(true);
    }
  });

  it("zooms around the pointer on a pinch, at most a level an event, and names what the zoom allows", async () => {
    const near = [{ id: 9, name: "Centre", latitude: 50.5, longitude: 10.5 }];
    const { view } = await showMap({ places: near, selectedId: 9 });
    const towns = () => labels(view, "town").length;
    expect(towns()).toBe(10); // zoom 8: ranks up to 9
    const centre = { clientX: WIDTH / 2, clientY: HEIGHT / 2 };
    // A large pinch counts as one level; two of them bring zoom 6, where towns up to rank 5 show.
    await user(() => void view.dispatchEvent(wheel({ deltaY: 400, ctrlKey: true, ...centre })));
    expect(towns()).toBe(8);
    await user(() => void view.dispatchEvent(wheel({ deltaY: 50, ctrlKey: true, ...centre })));
    expect(towns()).toBe(6);
    // A plain wheel pans: far enough south, the towns leave the view.
    await user(() => void view.dispatchEvent(wheel({ deltaY: 2000 })));
    expect(towns()).toBe(0);
  });
});
