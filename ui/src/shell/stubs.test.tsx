// @vitest-environment happy-dom
import type { ReactNode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { byText, cleanUpPage, renderUi, user } from "../testing/render";
import * as hosted from "./stubs";

afterEach(cleanUpPage);

const tree = { path: "/trees/smith.kvr", name: "Smith" };
const none = () => {};

describe("the hosted placeholders", () => {
  it.each<[string, ReactNode]>([
    ["Research Tasks", <hosted.ResearchWorkspace revision={1} selectedPersonId={null} selectedPersonName={null} onChanged={none} onPerson={none} onRecordLink={none} />],
  ])("shows the %s workspace as a titled pane", async (title, view) => {
    const { container } = await renderUi(view);
    expect(container.querySelector(".pane h3")?.textContent).toBe(title);
    expect(container.querySelector("dialog")).toBeNull();
  });

  const dialogs: [string, (onClose: () => void) => ReactNode][] = [
    ["Date Calculator", (onClose) => <hosted.DateCalculatorDialog onClose={onClose} />],
    ["Relationship Calculator", (onClose) => <hosted.RelationshipCalculatorDialog firstPersonId={7} onClose={onClose} onPerson={none} />],
    ["Soundex Calculator", (onClose) => <hosted.SoundexCalculatorDialog initialName="Smith" treeOpen onClose={onClose} onPerson={none} />],
    ["Sort All Children By Birth", (onClose) => <hosted.SortChildrenDialog revision={1} onClose={onClose} onDone={none} onPerson={none} />],
  ];

  it.each(dialogs)("shows the %s dialog with its title and Close", async (title, dialog) => {
    const onClose = vi.fn();
    const { container } = await renderUi(dialog(onClose));
    expect(container.querySelector("dialog .dialog-title")?.textContent).toBe(title);
    await user(() => byText(container, ".dialog-actions button", "Close").click());
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
