// @vitest-environment happy-dom
import { afterEach, expect, it, vi } from "vitest";
import { emptyMediaCaches } from "../backend/mediaCaches";
import { installFakeShell } from "../testing/fakeShell";
import { cleanUpPage, renderUi, until } from "../testing/render";
import type { MediaRow } from "./mediaModel";

afterEach(async () => {
  vi.restoreAllMocks();
  emptyMediaCaches();
  await cleanUpPage();
});

const picture = (id: number): MediaRow => ({ id, file_name: `${id}.jpg`, caption: null, description: null, date_text: null, private: false, guid: `g${id}`, exists: true, size: 4, uses: 1, edits: "" });

it("decodes the next slide before it is shown", async () => {
  installFakeShell().answer("media_file", () => new Uint8Array([0xff, 0xd8, 0xff, 0xd9]).buffer);
  const decoded: Element[] = [];
  vi.spyOn(HTMLImageElement.prototype, "decode").mockImplementation(function (this: HTMLImageElement) {
    decoded.push(this);
    return Promise.resolve();
  });
  // The bridge looks for the shell when it is first loaded.
  const { SlideshowDialog } = await import("./SlideshowDialog");
  await renderUi(<SlideshowDialog pictures={[picture(1), picture(2), picture(3)]} startId={1} onClose={() => {}} />);
  const next = await until(() => document.querySelector(".media-slide-next img"), "the next slide");
  await until(() => decoded.includes(next));
});
