// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, pending, reply } from "../testing/fakeShell";
import { byText, cleanUpPage, changeValue, renderUi, until, user } from "../testing/render";

afterEach(cleanUpPage);

const ANNA = {
  id: 1,
  sex: "Female",
  names: [{ id: 3, given: "Anna", surname: "Berg", preferred: true }],
  facts: [
    { id: 10, owner: { kind: "person", id: 1 }, tag: "BIRT", date_raw: "1900", place: "Oslo", preferred: true, note_count: 2 },
    { id: 11, owner: { kind: "relationship", id: 30 }, tag: "MARR", date_raw: "1921", preferred: true },
  ],
  spouses: [],
  notes: [{ id: 5, text: "A note", format: "plain" }],
};

async function open(record: { kind: "person" | "relationship"; id: number }) {
  const fake = installFakeShell();
  fake.answer("get_person", ({ id }) => (id === 1 ? ANNA : { id, names: [], facts: [] }));
  fake.answer("get_relationship", () => ({ relationship: { id: 30, person1_id: 1, person2_id: null }, facts: [ANNA.facts[1]], notes: [], couple_type: "spouse", couple_status: "ongoing" }));
  fake.answer("media_for", () => []);
  fake.answer("list_web_links", () => [{ id: 1, title: "Archive", url: "https://example.org" }]);
  fake.answer("list_tasks", () => [{ id: 1, text: "Find the will", complete: false }, { id: 2, text: "Done", complete: true }]);
  fake.answer("person_portraits", () => []);
  const { EditRecordDialog } = await import("./EditRecordDialog");
  const changed = vi.fn();
  const closed = vi.fn();
  await renderUi(<EditRecordDialog record={record} revision={1} onClose={closed} onChanged={changed} onEvidence={() => {}} />);
  const dialog = document.querySelector<HTMLElement>("dialog")!;
  await until(() => dialog.querySelector("[role=tab]"), "the tabs");
  const tabs = () => [...dialog.querySelectorAll("[role=tab]")].map((tab) => tab.textContent);
  const tab = (label: string) => user(() => [...dialog.querySelectorAll<HTMLElement>("[role=tab]")].find((each) => each.textContent?.startsWith(label))!.click());
  return { fake, dialog, changed, closed, tabs, tab };
}

describe("the Edit Person dialog", () => {
  it("counts each tab, lists the person's own facts under their groups and edits the chosen one", async () => {
    const view = await open({ kind: "person", id: 1 });
    expect(view.dialog.querySelector(".dialog-title")?.textContent).toBe("Edit Person");
    await until(() => view.tabs().join("|") === "Facts 3|Notes 1|Media 0|Web Links 1|Tasks 1", "the counts");
    const rows = [...view.dialog.querySelectorAll(".edit-record-table tbody tr")].map((row) => row.textContent);
    expect(rows).toEqual(["Personal Information", "NameAnna Berg", "SexFemale", "Individual Facts", "Birth1900Oslo2✓"]);
    expect(view.dialog.textContent).toContain("Select a fact to edit it, or click ✚ to add one.");
    await user(() => byText(view.dialog, "button.edit-record-fact", "Name").click());
    expect(view.dialog.querySelector<HTMLInputElement>("input[aria-label='Primary name given']")?.value).toBe("Anna");
    await user(() => byText(view.dialog, "button.edit-record-fact", "Birth").click());
    expect(view.dialog.querySelector<HTMLInputElement>("input[aria-label='Birth date']")).not.toBeNull();
    await user(() => byText(view.dialog, ".dialog-footer button", "OK").click());
    expect(view.closed).toHaveBeenCalled();
  });

  it("links a file to the person from the Media tab's list", async () => {
    const view = await open({ kind: "person", id: 1 });
    await view.tab("Media");
    const media = view.dialog.querySelector<HTMLElement>("section[aria-label='Person media']")!;
    expect(media.textContent).toContain("Click the New button to add media for this person.");
    await user(() => changeValue(media.querySelector<HTMLInputElement>("input[aria-label='Media file for this person']")!, " /home/a/letter.png "));
    await user(() => byText(media, "button", "Link").click());
    expect((await reply(view.fake, "media_add", { id: 4, file_name: "media/x.png" })).args).toEqual({ sourcePath: "/home/a/letter.png", target: { kind: "person", id: 1 }, caption: null });
    expect(view.changed).toHaveBeenCalled();
  });
});

describe("the Edit Relationship dialog", () => {
  it("names both partners, lists the shared facts and changes the couple's type alone", async () => {
    const view = await open({ kind: "relationship", id: 30 });
    expect(view.dialog.querySelector(".dialog-title")?.textContent).toBe("Edit Relationship");
    expect(view.dialog.querySelector(".edit-record-subject")?.textContent).toBe("Anna Berg and [No Spouse Entered]");
    expect([...view.dialog.querySelectorAll(".edit-record-table tbody tr")].map((row) => row.textContent)).toEqual(["Shared Facts", "Marriage1921✓"]);
    await user(() => changeValue(view.dialog.querySelector<HTMLSelectElement>("select[aria-label='Relationship type']")!, "partner"));
    expect(pending(view.fake, "update_relationship").args).toEqual({ id: 30, status: null, nature: "partner", order1: null, order2: null });
  });
});
