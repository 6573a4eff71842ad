// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, reply } from "../../testing/fakeShell";
import { byText, changeValue, cleanUpPage, pressKey, renderUi, until, user } from "../../testing/render";

afterEach(cleanUpPage);

async function open() {
  const fake = installFakeShell();
  fake.answer("date_check", ({ text }) => ({ normalized: text }));
  fake.answer("place_check", () => ({}));
  fake.answer("place_suggestions", () => []);
  const { AddPersonDialog } = await import("./AddPersonDialog");
  const created = vi.fn();
  const changed = vi.fn();
  await renderUi(<AddPersonDialog role="unrelated" personDetail={null} onClose={() => {}} onChanged={changed} onCreated={created} />);
  const dialog = document.querySelector<HTMLElement>("dialog")!;
  const field = (label: string) => [...dialog.querySelectorAll("label")].find((each) => each.firstChild?.textContent === label)!.querySelector<HTMLInputElement>("input, select, textarea")!;
  return { fake, dialog, field, created, changed };
}

describe("adding an unrelated person", () => {
  it.each([
    ["  Anna   Maria Berg ", "Anna Maria", "Berg"],
    ["Cher", "Cher", ""],
  ])("splits %j into given names and surname", async (typed, given, surname) => {
    const { splitTypedName } = await import("./AddPersonDialog");
    expect(splitTypedName(typed)).toEqual({ given, surname });
  });

  it("creates the person with blank fields as null and selects them", async () => {
    const view = await open();
    expect(view.dialog.querySelector(".dialog-title")?.textContent).toBe("Add Person");
    await user(() => changeValue(view.field("Name (given surname)"), "  Anna Maria Berg "));
    await user(() => changeValue(view.field("Sex"), "Female"));
    await user(() => changeValue(view.field("Birth date"), " 1900 "));
    await user(() => changeValue(view.field("Research note"), "  Check the census "));
    await user(() => byText(view.dialog, ".dialog-footer button", "OK").click());
    const call = await reply(view.fake, "create_person", 42);
    expect(call.args).toEqual({ given: "Anna Maria", surname: "Berg", sex: "F", birthDate: "1900", birthPlace: null, deathDate: null, deathPlace: null, note: "Check the census" });
    expect(view.created).toHaveBeenCalledWith(42);
    expect(view.changed).toHaveBeenCalled();
  });

  it("asks for a name instead of creating no one", async () => {
    const view = await open();
    expect(byText<HTMLButtonElement>(view.dialog, ".dialog-footer button", "OK").disabled).toBe(true);
    await user(() => changeValue(view.field("Name (given surname)"), "   "));
    await user(() => pressKey(view.field("Name (given surname)"), "Enter"));
    expect(view.dialog.querySelector("[role=alert]")?.textContent).toContain("Enter a name.");
    expect(view.fake.calls).toEqual([]);
  });
});

describe("adding a relative of the selected person", () => {
  const ANNA = {
    id: 7,
    names: [{ given: "Anna", surname: "Berg", preferred: true }],
    parents: [{ person: { id: 3, display_name: "Carl Berg", sex: "Male" }, relationship_id: 20, preferred: true }],
    spouses: [
      { person: { id: 8, display_name: "Olaf Lund" }, relationship_id: 30 },
      { person: { id: 9, display_name: "Per Dahl" }, relationship_id: 31 },
    ],
  };
  const LISTED = [
    { id: 7, display_name: "Anna Berg", birth: "1890" },
    { id: 12, display_name: "Maja Holm", birth: "1862" },
    { id: 13, display_name: "Eva Lund" },
  ];

  async function openRole(role: "mother" | "parents" | "child", person: object | null = ANNA) {
    const fake = installFakeShell();
    const { AddPersonDialog } = await import("./AddPersonDialog");
    const created = vi.fn();
    await renderUi(<AddPersonDialog role={role} personDetail={person as never} couple={31} onClose={() => {}} onChanged={() => {}} onCreated={created} />);
    const dialog = document.querySelector<HTMLElement>("dialog")!;
    const control = (label: string) => dialog.querySelector<HTMLInputElement>(`[aria-label='${label}']`)!;
    const choice = (label: string) => [...dialog.querySelectorAll("label")].find((each) => each.firstChild?.textContent === label)!.querySelector("select")!;
    const ok = () => byText<HTMLButtonElement>(dialog, ".dialog-footer button", "OK");
    return { fake, dialog, control, choice, ok, created };
  }

  it("picks the mother from the tree, after the set's father, leaving the person out of the list", async () => {
    const view = await openRole("mother");
    expect((await reply(view.fake, "list_persons", LISTED)).args).toEqual({ query: "", limit: 500 });
    expect(view.dialog.querySelector(".dialog-title")?.textContent).toBe("Add Mother to Anna Berg");
    expect(view.choice("Sex").value).toBe("Female");
    expect([...view.control("Existing person").querySelectorAll("option")].map((option) => option.textContent)).toEqual(["New person", "Maja Holm · 1862", "Eva Lund · birth unknown"]);
    expect(view.ok().disabled).toBe(true);
    await user(() => changeValue(view.control("Existing person"), "12"));
    await user(() => view.ok().click());
    const call = await reply(view.fake, "attach_relative", 12);
    expect(call.args).toEqual({
      request: { person_id: 7, role: "parents", relationship_id: 20, first: { id: 3, name: "", sex: "U" }, second: { id: 12, name: "", sex: "F" }, nature: "birth", status: "" },
    });
    expect(view.created).toHaveBeenCalledWith(12);
  });

  it("searches the whole tree past the first 500, keeping the person picked while another search leaves them out", async () => {
    const view = await openRole("mother");
    const firstPage = Array.from({ length: 500 }, (_, at) => ({ id: 100 + at, display_name: `Person ${at}` }));
    await reply(view.fake, "list_persons", firstPage);
    const hint = () => view.dialog.querySelector(".hint")?.textContent ?? null;
    const options = () => [...view.control("Existing person").querySelectorAll("option")].map((option) => option.textContent);
    expect(hint()).toBe("Showing the first 500; type to narrow.");
    const search = async (text: string, found: object[]) => {
      await user(() => changeValue(view.control("Find existing person"), text));
      await until(() => view.fake.calls.some((call) => call.command === "list_persons"), `the search for ${text}`);
      expect((await reply(view.fake, "list_persons", found)).args).toEqual({ query: text, limit: 500 });
    };
    // The selected person is found too, and left out.
    await search("Holm", [LISTED[0], { id: 9000, display_name: "Maja Holm", birth: "1862" }]);
    expect(options()).toEqual(["New person", "Maja Holm · 1862"]);
    expect(hint()).toBe(null);
    await user(() => changeValue(view.control("Existing person"), "9000"));
    await search("Lund", [LISTED[2]]);
    expect(options()).toEqual(["New person", "Maja Holm · 1862", "Eva Lund · birth unknown"]);
    expect(view.control("Existing person").value).toBe("9000");
    await user(() => view.ok().click());
    expect((await reply(view.fake, "attach_relative", 9000)).args.request).toMatchObject({ second: { id: 9000, sex: "F" } });
  });

  it("adds parents when either is named, and a child of the chosen other parent", async () => {
    const parents = await openRole("parents");
    expect(parents.ok().disabled).toBe(true);
    await user(() => changeValue(parents.control("Mother name"), "Maja /Holm/"));
    await user(() => pressKey(parents.control("Mother name"), "Enter"));
    const both = (await reply(parents.fake, "attach_relative", 5)).args.request as { first: unknown; second: unknown };
    expect([both.first, both.second]).toEqual([
      { id: null, name: "", sex: "M" },
      { id: null, name: "Maja Holm", sex: "F" },
    ]);
    await cleanUpPage();

    const child = await openRole("child");
    expect([...child.choice("Other parent").options].map((option) => [option.textContent, option.selected])).toEqual([
      ["Olaf Lund", false],
      ["Per Dahl", true],
      ["No other parent recorded", false],
    ]);
    await user(() => changeValue(child.choice("Other parent"), ""));
    await user(() => changeValue(child.choice("Parent-child relationship type"), "adopted"));
    await user(() => changeValue(child.control("Relative name"), "Siri"));
    await user(() => child.ok().click());
    expect((await reply(child.fake, "attach_relative", 6)).args.request).toMatchObject({ role: "child", relationship_id: null, nature: "adopted", first: { id: null, name: "Siri", sex: "U" } });
  });

  it("asks for a selected person first", async () => {
    const view = await openRole("child", null);
    expect(view.dialog.querySelector("[role=alert]")?.textContent).toContain("Select a person first.");
    expect(view.ok().disabled).toBe(true);
    expect(view.fake.calls).toEqual([]);
  });
});

describe("the first person of an empty tree", () => {
  async function openForm() {
    const fake = installFakeShell();
    fake.answer("date_check", ({ text }) => ({ normalized: text }));
    fake.answer("place_check", () => ({}));
    fake.answer("place_suggestions", () => []);
    const { FirstPerson } = await import("./NewPersonForm");
    const created = vi.fn();
    const { container } = await renderUi(<FirstPerson onChanged={() => {}} onCreated={created} />);
    const field = (label: string) => [...container.querySelectorAll("label")].find((each) => each.firstChild?.textContent === label)!.querySelector<HTMLInputElement>("input, select, textarea")!;
    const submit = () => container.querySelector<HTMLButtonElement>("button[type=submit]")!;
    return { fake, container, field, submit, created };
  }

  it("asks for a name, then creates the person with the names as typed and selects them", async () => {
    const view = await openForm();
    await user(() => changeValue(view.field("Given name"), "  "));
    await user(() => view.submit().click());
    expect(view.container.querySelector("[role=alert]")?.textContent).toContain("Enter at least a given name or a surname.");
    expect(view.fake.calls).toEqual([]);
    await user(() => changeValue(view.field("Surname"), " Berg"));
    await user(() => changeValue(view.field("Death place"), " Oslo "));
    await user(() => view.submit().click());
    expect(view.submit().textContent).toBe("Saving…");
    const call = await reply(view.fake, "create_person", 1);
    expect(call.args).toEqual({ given: "  ", surname: " Berg", sex: "U", birthDate: null, birthPlace: null, deathDate: null, deathPlace: "Oslo", note: null });
    expect(view.created).toHaveBeenCalledWith(1);
    expect(view.submit().textContent).toBe("Create person");
  });

  it("cancels on Escape, leaving the button that brings the form back", async () => {
    const view = await openForm();
    await user(() => pressKey(view.field("Given name"), "Escape"));
    expect(view.container.querySelector("form")).toBeNull();
    await user(() => byText(view.container, "button", "Add first person…").click());
    expect(view.container.querySelector("form[aria-label='New person']")).not.toBeNull();
  });
});
