// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { byText, cleanUpPage, renderUi, user } from "../testing/render";
import { LibraryTabs, libraryCounts } from "./LibraryTabs";

afterEach(cleanUpPage);

describe("the library tabs", () => {
  it("marks the section shown, counts each in the page's locale and runs the section's command", async () => {
    const onCommand = vi.fn();
    const { container } = await renderUi(<LibraryTabs active="places" onCommand={onCommand} counts={{ sources: 1234, media: 0 }} locale="en-US" />);
    expect(container.querySelector(".m-library-head.no-print .m-title")?.textContent).toBe("Library");
    const nav = container.querySelector("nav.m-tabs.m-library-tabs")!;
    expect(nav.getAttribute("aria-label")).toBe("Library sections");
    const tabs = [...nav.querySelectorAll("button")];
    expect(tabs.map((tab) => [tab.textContent, tab.getAttribute("aria-current")])).toEqual([
      ["Sources1,234", null],
      ["Places", "page"],
      ["Media0", null],
    ]);
    expect(nav.querySelector(".m-library-count")?.getAttribute("aria-hidden")).toBe("true");
    await user(() => byText(container, "button", "Media0").click());
    expect(onCommand).toHaveBeenCalledWith("view-media");
  });

  it("takes the counts from the tree's statistics", () => {
    expect(libraryCounts({ path: "/t.kvr", name: "T", stats: { master_sources: 3, places: 12, media: "x", citations: 9 } })).toEqual({
      sources: 3,
      places: 12,
    });
    expect(libraryCounts(null)).toEqual({});
  });
});
