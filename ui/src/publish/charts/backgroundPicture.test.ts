import { describe, expect, it } from "vitest";
import { keptPicture, readBackgroundPicture } from "./backgroundPicture";

describe("background pictures", () => {
  it.each([
    ["image/png", 3200, 1000, { width: 1600, height: 500, format: "image/png" }],
    ["image/gif", 100, 50, { width: 100, height: 50, format: "image/png" }],
    ["image/jpeg", 900, 2400, { width: 600, height: 1600, format: "image/jpeg" }],
    ["image/webp", 1600, 1600, { width: 1600, height: 1600, format: "image/jpeg" }],
    ["image/svg+xml", 10, 10, null],
  ])("keeps a %s of %d × %d as %j", (type, width, height, kept) => {
    expect(keptPicture(type, width, height)).toEqual(kept);
  });

  it("refuses another kind of file with its message", async () => {
    await expect(readBackgroundPicture(new File(["<svg/>"], "x.svg", { type: "image/svg+xml" }))).rejects.toThrow("Could not use that picture: choose a PNG, JPEG, GIF or WebP picture");
  });
});
