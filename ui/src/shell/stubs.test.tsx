// @vitest-environment happy-dom
import type { ReactNode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { byText, cleanUpPage, renderUi, user } from "../testing/render";
import * as hosted from "./stubs";

afterEach(cleanUpPage);

const tree = { path: "/trees/smith.kvr", name: "Smith" };
const none = () => {};

describe("the hosted placeholders", () => {
  const dialogs: [string, (onClose: () => void) => ReactNode][] = [
    ["Global Spell Check", (onClose) => <hosted.SpellCheckDialog revision={1} onClose={onClose} onDone={none} onPerson={none} />],
  ];

  it.each(dialogs)("shows the %s dialog with its title and Close", async (title, dialog) => {
    const onClose = vi.fn();
    const { container } = await renderUi(dialog(onClose));
    expect(container.querySelector("dialog .dialog-title")?.textContent).toBe(title);
    await user(() => byText(container, ".dialog-actions button", "Close").click());
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
