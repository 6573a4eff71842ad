// @vitest-environment happy-dom
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { act } from "react";
import { installFakeShell } from "../testing/fakeShell";
import { fixtureAsset } from "../testing/mapFixture";
import { cleanUpPage, renderUi, until } from "../testing/render";
import type { PlaceRecord } from "./PlacesWorkspace";

vi.mock("../../generated/offline-basemap.js", () => ({ default: fixtureAsset }));

beforeEach(() => {
  vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockReturnValue(800);
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(400);
});
afterEach(async () => {
  vi.restoreAllMocks();
  await cleanUpPage();
});

function place(id: number, name: string, latitude: number | null, longitude: number | null): PlaceRecord {
  return { id, name, display_name: null, latitude, longitude, hierarchy: [], country_code: null, alternate_names: [] };
}

it("maps the tree's places, a pin selecting its place, and reloads on a new revision", async () => {
  const fake = installFakeShell();
  let reply = [place(1, "York", 53.96, -1.08), place(2, "Atlantis", null, null)];
  fake.answer("list_places", () => reply);
  const { PlacesWorkspace } = await import("./PlacesWorkspace");
  const props = { initialPlaceId: null, onChanged: () => {}, openPerson: () => {} };
  const view = await renderUi(<PlacesWorkspace {...props} revision={1} />);
  const pin = await until(() => view.container.querySelector<HTMLElement>(".place-pin"));
  expect(view.container.textContent).toContain("2 places, 1 on the map");
  // The map fills the workspace's pane rather than keeping a height of its own.
  expect(view.container.querySelector(".place-map")!.classList).toContain("fill");
  await act(async () => void pin.dispatchEvent(new MouseEvent("click", { bubbles: true })));
  const selected = view.container.querySelector('[aria-label="Selected place"]')!;
  expect(selected.textContent).toBe("York53.96000, -1.08000");
  expect(view.container.querySelector(".place-pin-selected")).not.toBeNull();

  reply = [...reply, place(3, "Bath", 51.38, -2.36)];
  await view.rerender(<PlacesWorkspace {...props} revision={2} />);
  await until(() => view.container.querySelectorAll(".place-pin").length === 2);
  expect(view.container.textContent).toContain("3 places, 2 on the map");
});

it("opens on the place it is handed, and shows a failure as its text", async () => {
  const fake = installFakeShell();
  fake.answer("list_places", () => [place(1, "York", 53.96, -1.08), place(4, "Leeds", 53.8, -1.55)]);
  const { PlacesWorkspace } = await import("./PlacesWorkspace");
  const props = { onChanged: () => {}, openPerson: () => {}, revision: 1 };
  const view = await renderUi(<PlacesWorkspace {...props} initialPlaceId={4} />);
  const selected = await until(() => view.container.querySelector(".place-pin-selected"));
  expect(selected.getAttribute("title")).toBe("Leeds");

  fake.answer("list_places", () => {
    throw "no tree is open";
  });
  const failed = await renderUi(<PlacesWorkspace {...props} initialPlaceId={null} />);
  expect((await until(() => failed.container.querySelector('[role="alert"]'))).textContent).toBe("no tree is open");
});
