// @vitest-environment happy-dom
import { afterEach, expect, it, vi } from "vitest";
import { installFakeShell, reply } from "../testing/fakeShell";
import { changeValue, cleanUpPage, pressKey, renderUi, user } from "../testing/render";

afterEach(cleanUpPage);

it("names the chosen people, adds the first match on Enter once and removes one", async () => {
  const fake = installFakeShell();
  const { PeoplePicker } = await import("./PeoplePicker");
  const onChange = vi.fn();
  const { container, rerender } = await renderUi(<PeoplePicker ids={[7]} onChange={onChange} />);
  expect((await reply(fake, "list_persons", [{ id: 7, display_name: "Anne Smith" }])).args).toEqual({ query: "", ids: [7] });
  expect(container.querySelector("[aria-label='People to export']")?.textContent).toContain("Anne Smith");
  const search = container.querySelector<HTMLInputElement>("input[type=search]")!;
  await user(() => changeValue(search, " jo "));
  expect((await reply(fake, "list_persons", [{ id: 9, display_name: "Jo Brown" }, { id: 7, display_name: "Anne Smith" }])).args).toEqual({ query: "jo", limit: 8 });
  await user(() => pressKey(search, "Enter"));
  expect(onChange).toHaveBeenLastCalledWith([7, 9]);
  await rerender(<PeoplePicker ids={[7, 9]} onChange={onChange} />);
  await reply(fake, "list_persons", [{ id: 7, display_name: "Anne Smith" }, { id: 9, display_name: "Jo Brown" }]);
  await user(() => container.querySelector<HTMLButtonElement>("[aria-label='Remove Anne Smith']")!.click());
  expect(onChange).toHaveBeenLastCalledWith([9]);
});
