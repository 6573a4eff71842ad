// @vitest-environment happy-dom
// The place map's own work under a page without layout (happy-dom, whose style updates are far
// slower than a browser's): decoding the base map (the first map's extra), starting a map on
// it (Leaflet and the base map already loaded), and one pan and one zoom of the world without
// pins and of Europe with 500.
import { act } from "react";
import { bench, describe } from "vitest";
import asset from "../../generated/offline-basemap.js";
import { renderUi } from "../testing/render";
import { decodeBaseMap, loadMapLibraries } from "./offlineBaseMap";
import { PlaceMap, type MapPlace } from "./PlaceMap";

for (const [name, size] of [["clientWidth", 1000], ["clientHeight", 500]] as const) {
  Object.defineProperty(HTMLElement.prototype, name, {
    configurable: true,
    get(this: HTMLElement) {
      return this.classList.contains("place-map-view") ? size : 0;
    },
  });
}

const places: MapPlace[] = Array.from({ length: 500 }, (_, index) => ({
  id: index,
  name: `Place ${index}`,
  latitude: 35 + (index % 25),
  longitude: -10 + Math.floor(index / 25) * 2,
}));

async function drawn(container: HTMLElement): Promise<HTMLElement> {
  for (;;) {
    const view = container.querySelector<HTMLElement>(".place-map-view.leaflet-container");
    if (view?.querySelector(".offline-base-map")?.getAttribute("data-land")) return view;
    await act(async () => new Promise((resolve) => setTimeout(resolve, 0)));
  }
}

await loadMapLibraries();

describe("place map", () => {
  bench("decode the base map", () => {
    decodeBaseMap(asset);
  });

  bench("start a map without pins", async () => {
    const rendered = await renderUi(<PlaceMap places={[]} selectedId={null} onSelect={() => {}} />);
    await drawn(rendered.container);
    await rendered.unmount();
  });

  bench("start a map with 500 pins", async () => {
    const rendered = await renderUi(<PlaceMap places={places} selectedId={null} onSelect={() => {}} />);
    await drawn(rendered.container);
    await rendered.unmount();
  });
});

for (const count of [0, 500]) {
  describe(`moving a map with ${count} pins`, async () => {
    const rendered = await renderUi(<PlaceMap places={places.slice(0, count)} selectedId={null} onSelect={() => {}} />);
    const view = await drawn(rendered.container);
    let step = 0;

    bench("pan by a wheel", () => {
      step += 1;
      view.dispatchEvent(new WheelEvent("wheel", { deltaX: step % 2 ? 120 : -120, deltaY: 40, cancelable: true }));
    });

    bench("zoom by a pinch", () => {
      step += 1;
      // The page's wheel events lack the pointer's modifiers and position; they are set here.
      const event = new WheelEvent("wheel", { deltaY: step % 2 ? -50 : 50, cancelable: true });
      for (const [key, value] of [["ctrlKey", true], ["clientX", 500], ["clientY", 250]] as const) Object.defineProperty(event, key, { value });
      view.dispatchEvent(event);
    });
  });
}
