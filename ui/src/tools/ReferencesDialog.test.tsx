// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, reply } from "../testing/fakeShell";
import { byText, changeValue, cleanUpPage, renderUi, user } from "../testing/render";

afterEach(cleanUpPage);

const ON = { enabled: true, format: "prefix", affix: "P" };

describe("References", () => {
  it("edits a copy, asks before numbering goes off and saves only when the user agrees", async () => {
    const fake = installFakeShell();
    const done = vi.fn();
    const confirm = vi.fn().mockReturnValueOnce(false).mockReturnValueOnce(true);
    vi.stubGlobal("confirm", confirm);
    const { ReferencesDialog } = await import("./ReferencesDialog");
    await renderUi(<ReferencesDialog revision={1} onClose={() => {}} onDone={done} onPerson={() => {}} />);
    const dialog = document.querySelector<HTMLElement>("dialog")!;
    await reply(fake, "reference_options", { individual: ON, relationship: { enabled: false, format: "number", affix: "" } });
    const [individual, relationship] = dialog.querySelectorAll("fieldset.reference-group");
    expect([...dialog.querySelectorAll(".reference-group .hint")].map((hint) => hint.textContent)).toEqual(["Example: P1, P2, …", "No automatic relationship numbers"]);
    expect(relationship.querySelector<HTMLInputElement>("input[type=text]")!.disabled).toBe(true);
    await user(() => changeValue(individual.querySelector<HTMLInputElement>("input[type=text]")!, "I-"));
    await user(() => individual.querySelector<HTMLInputElement>("input[type=checkbox]")!.click());
    const ok = byText<HTMLButtonElement>(dialog, ".dialog-footer button", "OK");
    await user(() => ok.click());
    expect(fake.calls).toEqual([]);
    await user(() => ok.click());
    expect(confirm).toHaveBeenLastCalledWith("Turning off automatic numbering removes the automatic Person IDs from every record. Manual IDs are kept. Continue?");
    const saved = await reply(fake, "set_reference_options", null);
    expect(saved.args.options).toEqual({ individual: { enabled: false, format: "prefix", affix: "I-" }, relationship: { enabled: false, format: "number", affix: "" } });
    expect(done.mock.calls).toEqual([["Saved the reference number options."]]);
  });
});
