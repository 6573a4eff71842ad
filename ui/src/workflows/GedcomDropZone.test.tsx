// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "../testing/fakeShell";
import { byText, cleanUpPage, renderUi, user } from "../testing/render";
import { dropSource, NO_PATH, NOT_IMPORTABLE } from "./GedcomDropZone";

afterEach(cleanUpPage);

describe("the drop zone's rule", () => {
  it.each([
    [["/a/notes.txt", "/a/Tree.GED", "/a/b.gedcom"], { path: "/a/Tree.GED" }],
    [["/a/b.FtmB"], { path: "/a/b.FtmB" }],
    [["/a/notes.txt", "/a/ged"], { message: NOT_IMPORTABLE }],
    [[], { message: NO_PATH }],
  ])("%j gives %j", (paths, outcome) => {
    expect(dropSource(paths)).toEqual(outcome);
  });
});

async function zone(disabled = false) {
  const fake = installFakeShell();
  const { GedcomDropZone } = await import("./GedcomDropZone");
  const onSource = vi.fn();
  const rendered = await renderUi(<GedcomDropZone modern disabled={disabled} onSource={onSource} />);
  const section = () => rendered.container.querySelector(".gedcom-drop-zone")!;
  const emit = (event: string, paths?: string[]) => user(() => fake.emit(event, paths ? { paths } : {}));
  return { fake, onSource, section, emit, ...rendered };
}

describe("the drop zone over the window's drag events", () => {
  it("is highlighted for an importable drag, takes its first source on the drop and explains a drop it cannot use", async () => {
    const { onSource, section, emit } = await zone();
    expect(section().getAttribute("aria-label")).toBe("Upload a GEDCOM file");
    await emit("drag-enter", ["/a/notes.txt"]);
    expect(section().classList.contains("is-highlighted")).toBe(false);
    await emit("drag-leave");
    await emit("drag-enter", ["/a/notes.txt", "/a/Smith.ged"]);
    await emit("drag-over");
    expect(section().classList.contains("is-highlighted")).toBe(true);
    await emit("drag-drop", ["/a/notes.txt", "/a/Smith.ged", "/a/Jones.ged"]);
    expect(section().classList.contains("is-highlighted")).toBe(false);
    expect(onSource.mock.calls).toEqual([["/a/Smith.ged"]]);
    await emit("drag-drop", ["/a/notes.txt"]);
    expect(section().textContent).toContain(NOT_IMPORTABLE);
    await emit("drag-drop", []);
    expect(section().textContent).toContain(NO_PATH);
    expect(onSource).toHaveBeenCalledTimes(1);
  });

  it("takes nothing while disabled", async () => {
    const { onSource, section, emit } = await zone(true);
    await emit("drag-enter", ["/a/Smith.ged"]);
    expect(section().classList.contains("is-highlighted")).toBe(false);
    await emit("drag-drop", ["/a/Smith.ged"]);
    expect(onSource).not.toHaveBeenCalled();
  });

  it("takes the path Browse returns and shows a failed dialog's text", async () => {
    const { fake, onSource, container, section } = await zone();
    fake.answer("choose_path", (args) => {
      expect(args).toEqual({ kind: "migration", save: false });
      return "/a/Picked.ged";
    });
    await user(() => byText<HTMLButtonElement>(container, "button", "Browse for a file…").click());
    expect(onSource).toHaveBeenCalledWith("/a/Picked.ged");
    fake.answer("choose_path", () => {
      throw "The chosen location is not a file on this computer.";
    });
    await user(() => byText<HTMLButtonElement>(container, "button", "Browse for a file…").click());
    expect(section().textContent).toContain("The chosen location is not a file on this computer.");
  });
});
