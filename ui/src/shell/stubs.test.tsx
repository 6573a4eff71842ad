// @vitest-environment happy-dom
import type { ReactNode } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { cleanUpPage, renderUi } from "../testing/render";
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
});
