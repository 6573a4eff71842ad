// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, reply } from "../../testing/fakeShell";
import { byText, cleanUpPage, renderUi, user } from "../../testing/render";

afterEach(cleanUpPage);

const person = (id: number, display_name: string) => ({ id, display_name });
const PAIRS = [
  { a: person(3, "John Smith"), b: person(9, "Jon Smith"), same_birth_year: true },
  { a: person(4, "Mary Jones"), b: person(8, "Mary Jonas"), same_birth_year: false },
  { a: person(5, "Ann Lee"), b: person(7, "Anne Lee"), same_birth_year: null },
];

describe("the Find Duplicate People dialog", () => {
  it("lists the pairs, previews a merge with its conflicts, merges and lists again", async () => {
    const fake = installFakeShell();
    const selected = vi.fn();
    const changed = vi.fn();
    const { DuplicatePeopleDialog } = await import("./DuplicatePeopleDialog");
    await renderUi(<DuplicatePeopleDialog onClose={() => {}} onSelect={selected} onChanged={changed} />);
    const dialog = document.querySelector<HTMLElement>("dialog")!;
    const status = () => dialog.querySelector("[role=status]")?.textContent;
    expect(status()).toBe("Searching…");
    expect((await reply(fake, "find_duplicates", PAIRS)).args).toEqual({ limit: 100 });
    expect(status()).toBe("3 possible duplicate pairs (similar names, birth within a year). Preview before merging; a merge can be undone.");
    expect([...dialog.querySelectorAll("tbody tr")].map((row) => row.textContent)).toEqual([
      "John SmithJon SmithSame yearMerge…",
      "Mary JonesMary Jonas±1 yearMerge…",
      "Ann LeeAnne LeeUnknownMerge…",
    ]);
    await user(() => byText(dialog, "button", "Jon Smith").click());
    expect(selected).toHaveBeenCalledWith(9);

    await user(() => byText(dialog, "tbody tr:first-child button", "Merge…").click());
    const preview = { keep: PAIRS[0].a, duplicate: PAIRS[0].b, duplicate_facts: 1, duplicate_notes: 0, duplicate_citations: 2, conflicts: ["Both have a birth date."] };
    expect((await reply(fake, "merge_preview", preview)).args).toEqual({ keep: 3, duplicate: 9 });
    const panel = dialog.querySelector<HTMLElement>("section[aria-label='Merge preview']")!;
    expect([...panel.querySelectorAll("p")].map((line) => line.textContent)).toEqual(["Keep John Smith, merge in Jon Smith (1 fact, 0 notes, 2 citations).", "⚠ Both have a birth date."]);
    await user(() => byText(panel, "button", "Merge").click());
    expect((await reply(fake, "merge_persons", { moved_facts: 1, moved_notes: 0, moved_citations: 2 })).args).toEqual({ keep: 3, duplicate: 9 });
    expect(dialog.querySelector(".duplicate-merged")?.textContent).toBe("Merged person #9 into #3. Moved 1 fact, 0 notes, and 2 citations.");
    expect(changed).toHaveBeenCalled();
    await reply(fake, "find_duplicates", []);
    expect(status()).toBe("No likely duplicates found.");
  });
});
