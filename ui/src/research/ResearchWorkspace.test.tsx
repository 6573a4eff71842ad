// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { installFakeShell } from "../testing/fakeShell";
import { researchFake } from "../testing/researchFixture";
import { byText, changeValue, cleanUpPage, renderUi, until, user } from "../testing/render";

afterEach(cleanUpPage);

const TAGS = [
  { id: 1, name: "Emigrant", color: 7 },
  { id: 2, name: "Brick wall", color: null },
];

async function showWorkspace(look: "modern" | "classic", personId: number | null, stored = TAGS) {
  localStorage.setItem("kivora-preferences", JSON.stringify({ "general.interface": look }));
  const fake = installFakeShell();
  const research = researchFake(fake, [], stored.map((tag) => ({ ...tag })), [1]);
  const { ResearchWorkspace } = await import("./ResearchWorkspace");
  const none = () => {};
  const NAMES: Record<number, string> = { 7: "Ann Lee", 8: "Bo Lee" };
  const view = (revision: number, id = personId) => (
    <ResearchWorkspace revision={revision} selectedPersonId={id} selectedPersonName={id === null ? null : NAMES[id]} onChanged={none} onPerson={none} onRecordLink={none} />
  );
  const rendered = await renderUi(view(1));
  const { container } = rendered;
  const tags = () => [...container.querySelectorAll<HTMLButtonElement>(".research-tag")];
  const group = (label: string) => [...container.querySelectorAll(`[role=group][aria-label='${label}'] .research-tag`)].map((tag) => tag.textContent);
  return { fake, container, research, tags, group, treeChanged: (revision: number) => rendered.rerender(view(revision)), showPerson: (id: number) => rendered.rerender(view(1, id)) };
}

describe("the research tags", () => {
  it("attaches and removes the person's tags, and attaches a new one at once", async () => {
    const { container, research, tags, group, treeChanged } = await showWorkspace("modern", 7);
    await until(() => group("Attached to Ann Lee").length === 1);
    expect(group("Attached to Ann Lee")).toEqual(["Emigrant"]);
    expect(group("Other tags")).toEqual(["Brick wall"]);
    expect(container.querySelector<HTMLElement>(".research-tag-dot")?.style.background).toBeTruthy();
    expect(container.textContent).toContain("Choose a tag to attach it to Ann Lee or remove it.");
    await user(() => byText(container, ".research-tag", "Brick wall").click());
    await user(() => byText(container, ".research-tag", "Emigrant").click());
    await user(() => changeValue(container.querySelector<HTMLInputElement>("input[aria-label='New tag name']")!, "  Census  "));
    await user(() => byText(container, "button", "Create and attach tag").click());
    await until(() => research.edits.length === 4);
    const target = { kind: "person", id: 7 };
    expect(research.edits).toEqual([
      ["link_tag", { tagId: 2, target }],
      ["unlink_tag", { tagId: 1, target }],
      ["create_tag", { name: "Census", color: null }],
      ["link_tag", { tagId: 52, target }],
    ]);
    await treeChanged(2);
    await until(() => group("Attached to Ann Lee").length === 2);
    expect(group("Attached to Ann Lee")).toEqual(["Brick wall", "Census"]);
    expect(tags().every((tag) => !tag.disabled)).toBe(true);
  });

  it("attaches the tag already made when a retry follows a failed attaching", async () => {
    const { container, research, group } = await showWorkspace("modern", 7);
    await until(() => group("Attached to Ann Lee").length === 1);
    const field = () => container.querySelector<HTMLInputElement>("input[aria-label='New tag name']")!;
    research.failCommand = "link_tag";
    research.failNext = "The tag could not be attached.";
    await user(() => changeValue(field(), "Census"));
    await user(() => byText(container, "button", "Create and attach tag").click());
    await until(() => container.querySelector("[role=alert]")?.textContent?.includes("The tag could not be attached."));
    expect(field().value).toBe("Census");
    await user(() => byText(container, "button", "Create and attach tag").click());
    await until(() => field().value === "");
    expect(research.edits).toEqual([
      ["create_tag", { name: "Census", color: null }],
      ["link_tag", { tagId: 52, target: { kind: "person", id: 7 } }],
    ]);
    expect(research.tags.filter((tag) => tag.name === "Census")).toHaveLength(1);
  });

  it("holds the tags while another person's are on their way", async () => {
    const { fake, tags, group, showPerson } = await showWorkspace("modern", 7);
    await until(() => group("Attached to Ann Lee").length === 1);
    let answer: (tags: unknown) => void = () => {};
    fake.answer("tags_for", () => new Promise((resolve) => (answer = resolve)));
    await showPerson(8);
    await until(() => group("Attached to Bo Lee").length === 0 && tags().every((tag) => tag.disabled));
    await act(async () => answer([TAGS[1]]));
    await until(() => group("Attached to Bo Lee").length === 1 && tags().every((tag) => !tag.disabled));
  });

  it("without a person lists the tags disabled and only creates a tag", async () => {
    const { container, research, tags } = await showWorkspace("classic", null);
    await until(() => tags().length === 2);
    expect(tags().every((tag) => tag.disabled)).toBe(true);
    expect(container.textContent).toContain("Select a person in People to attach or remove research tags.");
    await user(() => changeValue(container.querySelector<HTMLInputElement>("input[aria-label='New tag name']")!, "Census"));
    await user(() => byText(container, "button", "Create tag").click());
    await until(() => research.edits.length === 1);
    expect(research.edits).toEqual([["create_tag", { name: "Census", color: null }]]);
    expect(container.querySelector(".research-tag-form input[aria-label='New tag name']")).not.toBeNull();
  });

  it("marks the person's tags with a tick in the classic look, beside its task cards", async () => {
    const { container, tags } = await showWorkspace("classic", 7);
    await until(() => tags().some((tag) => tag.textContent === "✓ Emigrant"));
    expect(tags().map((tag) => tag.textContent)).toEqual(["✓ Emigrant", "Brick wall"]);
    expect(container.textContent).toContain("Click a tag to attach it to or remove it from Ann Lee.");
    expect([...container.querySelectorAll(".card h3")].map((title) => title.textContent)).toEqual(["Research tasks", "Add research task", "Research tags"]);
  });

  it("says so when the tree has no tags", async () => {
    const { container } = await showWorkspace("modern", null, []);
    await until(() => container.textContent?.includes("No research tags yet. Create one below."));
  });
});
