// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import { installFakeShell, pending, reply } from "../../testing/fakeShell";
import { byText, changeValue, cleanUpPage, renderUi, until, user } from "../../testing/render";
import { portraitBox, portraitInitials, portraitLayout } from "./portraitLayout";

afterEach(cleanUpPage);

const PLAIN = { rotation: 0, left: 0, top: 0, right: 0, bottom: 0 };

describe("a portrait's picture in its box", () => {
  it.each([
    ["cut to fill, the left half cropped", { width: 200, height: 100 }, { ...PLAIN, left: 0.5 }, true, { left: 0, top: 0, width: 50, height: 50 }, { left: -50, top: 0, width: 100, height: 50 }],
    ["fitted whole", { width: 200, height: 100 }, PLAIN, false, { left: 0, top: 12.5, width: 50, height: 25 }, { left: 0, top: 0, width: 50, height: 25 }],
    ["fitted whole, turned a quarter", { width: 200, height: 100 }, { ...PLAIN, rotation: 90 }, false, { left: 12.5, top: 0, width: 25, height: 50 }, { left: -12.5, top: 12.5, width: 50, height: 25 }],
  ])("%s", (_label, natural, edits, fill, window, picture) => {
    const layout = portraitLayout(natural, edits, { width: 50, height: 50 }, fill);
    expect(layout.window).toEqual(window);
    expect({ left: layout.picture.left, top: layout.picture.top, width: layout.picture.width, height: layout.picture.height }).toEqual(picture);
    expect(layout.rotation).toBe(edits.rotation);
  });

  it("is square in the modern look and 1.15 times as high in the classic look", () => {
    expect([portraitBox(80, true), portraitBox(80, false)]).toEqual([
      { width: 80, height: 80 },
      { width: 80, height: 92 },
    ]);
  });

  it.each([
    ["Anna Maria Berg", "AB"],
    ['"Bertie" Albert (Edward)', "BE"],
    ["[unknown]", "U"],
    ["  ", "?"],
  ])("shows %j as the initials %j", (name, initials) => {
    expect(portraitInitials(name)).toBe(initials);
  });
});

async function open(portraits: unknown[]) {
  const fake = installFakeShell();
  const { PortraitControl } = await import("./PortraitControl");
  const view = await renderUi(<PortraitControl personId={7} name="Anna Berg" sex="Female" size={80} revision={1} />);
  await reply(fake, "person_portraits", portraits);
  const menu = (entry: string) => user(async () => {
    view.container.querySelector<HTMLButtonElement>(".portrait-menu > button")!.click();
    await Promise.resolve();
    byText(view.container, "[role=menuitem]", entry).click();
  });
  return { fake, view, menu };
}

describe("the portrait control", () => {
  it("refuses a file that is not a picture before any command, and adds a picture as the portrait", async () => {
    const { fake, view, menu } = await open([]);
    const button = view.container.querySelector<HTMLButtonElement>(".portrait-menu > button")!;
    expect([button.title, button.textContent]).toEqual(["Add a portrait — click for picture options", "AB"]);
    await menu("Add New Picture…");
    expect((await reply(fake, "choose_path", "/home/a/scan.TIFF")).args).toEqual({ kind: "media", save: false });
    expect(view.container.querySelector("[role=alert]")?.textContent).toContain("A portrait must be a picture (JPEG, PNG, GIF, BMP or WebP).");
    expect(fake.calls).toEqual([]);
    await menu("Add New Picture…");
    await reply(fake, "choose_path", "/home/a/face.PNG");
    expect(pending(fake, "media_add").args).toEqual({ sourcePath: "/home/a/face.PNG", target: { kind: "person", id: 7 }, caption: null, portrait: true });
    expect(view.container.querySelector("[role=alert]")).toBeNull();
  });

  it("shows the portrait's picture and removes it", async () => {
    const { fake, view, menu } = await open([{ person_id: 7, media_id: 9, file_name: "media/a.png", guid: "g", edits: "", private: false }]);
    expect((await reply(fake, "media_file", new ArrayBuffer(4))).args).toEqual({ id: 9 });
    await until(() => view.container.querySelector("img.portrait-picture"), "the picture");
    expect(view.container.querySelector<HTMLButtonElement>(".portrait-menu > button")!.title).toBe("Portrait — click for picture options");
    await menu("Remove Picture");
    expect(pending(fake, "set_person_portrait").args).toEqual({ personId: 7, mediaId: null });
  });

  it("links a picture of the collection, found by caption or file name", async () => {
    const { fake, menu } = await open([]);
    await menu("Link to Existing Picture…");
    const dialog = await until(() => document.querySelector<HTMLElement>("dialog"), "the chooser");
    expect(dialog.querySelector(".dialog-title")?.textContent).toBe("Choose a Portrait for Anna Berg");
    expect(dialog.textContent).toContain("Loading…");
    await reply(fake, "list_media", [
      { id: 1, file_name: "media/letter.pdf", caption: "Wedding letter", exists: true },
      { id: 2, file_name: "media/wedding.JPG", caption: null, exists: false },
      { id: 3, file_name: "media/x1.png", caption: "Anna at the wedding", exists: true },
    ]);
    const rows = () => [...dialog.querySelectorAll("[role=option]")].map((row) => row.textContent);
    expect(rows()).toEqual(["wedding.JPG File not found", "Anna at the wedding"]);
    expect(dialog.textContent).toContain("Select a picture");
    const find = dialog.querySelector<HTMLInputElement>("input[aria-label='Find a picture by caption or file name']")!;
    await user(() => changeValue(find, "WEDDING.jpg"));
    expect(rows()).toEqual(["wedding.JPG File not found"]);
    await user(() => dialog.querySelector<HTMLElement>("[role=option]")!.click());
    expect(dialog.textContent).toContain("No preview");
    await user(() => changeValue(find, "nothing"));
    expect(dialog.textContent).toContain("No picture matches.");
    await user(() => changeValue(find, "anna"));
    await user(() => void dialog.querySelector<HTMLElement>("[role=option]")!.dispatchEvent(new MouseEvent("dblclick", { bubbles: true })));
    expect(pending(fake, "set_person_portrait").args).toEqual({ personId: 7, mediaId: 3 });
  });
});
