// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, reply } from "../testing/fakeShell";
import { byText, cleanUpPage, renderUi, user } from "../testing/render";

afterEach(cleanUpPage);

describe("a window's first-run questions", () => {
  it("asks about updates only once the usage question is settled", async () => {
    vi.stubGlobal("__KIVORA_UPDATE_FEED__", "https://updates.example.org/kivora/latest.json");
    const fake = installFakeShell();
    const replies: Record<string, unknown> = { tree_info: null, startup_error: "", history_depth: [0, 0], recent_trees: [], list_windows: [], user_preferences: {}, ui_setting_get: null, ui_setting_set: null, set_native_menu: true, update_progress: null };
    for (const [command, answer] of Object.entries(replies)) fake.answer(command, () => answer);
    const { AppShell } = await import("./AppShell");
    const { container: root } = await renderUi(<AppShell />);
    await reply(fake, "usage_prompt_needed", true);
    expect(fake.calls.map((call) => call.command)).not.toContain("update_prompt_needed");
    await user(() => byText(root, "button", "No Thanks").click());
    await reply(fake, "answer_usage_prompt", null);
    await reply(fake, "update_prompt_needed", true);
    expect(root.querySelector("dialog .dialog-title")?.textContent).toBe("Check for Updates Automatically?");
  });
});
