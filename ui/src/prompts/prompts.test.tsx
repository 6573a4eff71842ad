// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, reply, type FakeShell } from "../testing/fakeShell";
import { byText, cleanUpPage, renderUi, user } from "../testing/render";
import { megabytes, NO_STRIP, progressArrived, progressRevealed, stripView, type StripState } from "./updateProgress";

afterEach(cleanUpPage);

const FEED = "https://updates.example.org/kivora/latest.json";
const commands = (fake: FakeShell) => fake.calls.map((call) => call.command);
const dialogTitle = (root: ParentNode) => root.querySelector("dialog .dialog-title")?.textContent ?? null;

describe("the usage question", () => {
  async function mount() {
    const fake = installFakeShell();
    const onSettled = vi.fn();
    const { UsagePromptDialog } = await import("./UsagePromptDialog");
    const { container } = await renderUi(<UsagePromptDialog onSettled={onSettled} />);
    return { fake, root: container, onSettled };
  }

  it.each([
    ["false", false, false],
    ["a failure", "state poisoned", true],
  ])("shows nothing and settles on %s", async (_, answer, failed) => {
    const { fake, root, onSettled } = await mount();
    expect(onSettled).not.toHaveBeenCalled();
    await reply(fake, "usage_prompt_needed", answer, failed);
    expect(root.innerHTML).toBe("");
    expect(onSettled).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["Share", true],
    ["No Thanks", false],
  ])("sends %s once, with both buttons off meanwhile, then settles", async (text, share) => {
    const { fake, root, onSettled } = await mount();
    await reply(fake, "usage_prompt_needed", true);
    expect(dialogTitle(root)).toBe("Help Improve Kivora");
    expect(root.querySelector("strong")?.textContent).toBe("Nothing from your trees is ever sent");
    await user(() => byText<HTMLButtonElement>(root, "button", text).click());
    expect([...root.querySelectorAll<HTMLButtonElement>(".dialog-actions button")].map((button) => button.disabled)).toEqual([true, true]);
    expect(onSettled).not.toHaveBeenCalled();
    // A failed answer is ignored like a good one.
    expect((await reply(fake, "answer_usage_prompt", "disk full", true)).args).toEqual({ share });
    expect(root.innerHTML).toBe("");
    expect(onSettled).toHaveBeenCalledTimes(1);
    expect(commands(fake)).toEqual([]);
  });

  it("sends no answer when closed without a button", async () => {
    const { fake, root, onSettled } = await mount();
    await reply(fake, "usage_prompt_needed", true);
    await user(() => root.querySelector<HTMLButtonElement>(".dialog-close")!.click());
    expect(root.innerHTML).toBe("");
    expect(onSettled).toHaveBeenCalledTimes(1);
    expect(commands(fake)).toEqual([]);
  });
});

describe("the update question", () => {
  async function mount(feed: string) {
    const fake = installFakeShell();
    const { UpdatePromptDialog } = await import("./UpdatePromptDialog");
    const { container } = await renderUi(<UpdatePromptDialog feed={feed} />);
    return { fake, root: container };
  }

  it("is never asked by a build without a feed", async () => {
    const { fake, root } = await mount("");
    expect(commands(fake)).toEqual([]);
    expect(root.innerHTML).toBe("");
  });

  it.each([
    ["Check Automatically", true],
    ["Not Now", false],
  ])("names the feed's host and sends %s", async (text, check) => {
    const { fake, root } = await mount(FEED);
    await reply(fake, "update_prompt_needed", true);
    expect(dialogTitle(root)).toBe("Check for Updates Automatically?");
    expect(root.querySelector("strong")?.textContent).toBe("updates.example.org");
    expect(document.activeElement?.textContent).toBe("Check Automatically");
    await user(() => byText<HTMLButtonElement>(root, "button", text).click());
    expect(byText<HTMLButtonElement>(root, "button", "Not Now").disabled).toBe(true);
    expect((await reply(fake, "answer_update_prompt", null)).args).toEqual({ check });
    expect(root.innerHTML).toBe("");
  });

  it.each([
    ["false", false, false],
    ["a failure", "window closed", true],
  ])("shows nothing on %s, and nothing is sent when closed", async (_, answer, failed) => {
    const { fake, root } = await mount(FEED);
    await reply(fake, "update_prompt_needed", answer, failed);
    expect(root.innerHTML).toBe("");
    const again = await mount(FEED);
    await reply(again.fake, "update_prompt_needed", true);
    await user(() => again.root.querySelector<HTMLButtonElement>(".dialog-close")!.click());
    expect(again.root.innerHTML).toBe("");
    expect(commands(again.fake)).toEqual([]);
  });
});

describe("the update strip", () => {
  const downloading = (received: number, total: number | null = 10 * 1048576) => ({ version: "2.1.0", phase: "downloading", received, total });
  const installing = { version: "2.1.0", phase: "installing", received: 0, total: null };
  const hidden: StripState = { progress: stripProgress(downloading(5)), hidden: true };
  function stripProgress(payload: ReturnType<typeof downloading>) {
    return progressArrived(NO_STRIP, payload).progress;
  }

  it.each([
    ["null clears the progress and shows the strip again", null, { progress: null, hidden: false }],
    ["a download starting again shows it", downloading(0), { progress: downloading(0), hidden: false }],
    ["a download going on keeps it hidden", downloading(6), { progress: downloading(6), hidden: true }],
    ["the installation keeps it hidden", installing, { progress: installing, hidden: true }],
    ["a payload of another form counts as none", { phase: "paused" }, { progress: null, hidden: false }],
  ])("%s", (_, payload, expected) => {
    expect(progressArrived(hidden, payload)).toEqual(expected);
  });

  it("is shown again by a reveal that carries a progress, not by one without", () => {
    expect(progressRevealed(hidden, downloading(7))).toEqual({ progress: downloading(7), hidden: false });
    expect(progressRevealed(hidden, null)).toBe(hidden);
  });

  it.each([
    [downloading(5_347_738), "Downloading Kivora 2.1.0…", "5.1 MB of 10.0 MB", 5_347_738],
    [downloading(20, 10), "Downloading Kivora 2.1.0…", "0.0 MB of 0.0 MB", 10],
    [downloading(0, null), "Downloading Kivora 2.1.0…", "Starting…", null],
    [downloading(1_572_864, null), "Downloading Kivora 2.1.0…", "1.5 MB", null],
    [downloading(300, 0), "Downloading Kivora 2.1.0…", "0.0 MB", null],
    [installing, "Installing Kivora 2.1.0…", "Kivora will restart when it is done.", null],
  ] as const)("reads %j as %j, %j, bar at %j", (payload, title, detail, value) => {
    const progress = progressArrived(NO_STRIP, payload).progress!;
    expect(stripView(progress)).toMatchObject({ title, detail, value });
  });

  it("writes megabytes of 1,048,576 bytes with one decimal", () => {
    expect([0, 1048576, 1572864, 10485759].map((bytes) => megabytes(bytes))).toEqual(["0.0 MB", "1.0 MB", "1.5 MB", "10.0 MB"]);
  });

  it("shows what a window opened during a download finds, follows the events, and hides until a new start", async () => {
    const fake = installFakeShell();
    const { UpdateProgressPanel } = await import("./UpdateProgressPanel");
    const { container: root } = await renderUi(<UpdateProgressPanel />);
    await reply(fake, "update_progress", downloading(1048576));
    const strip = () => root.querySelector("[aria-label='Software update']");
    expect(strip()?.textContent).toContain("1.0 MB of 10.0 MB");
    expect(strip()?.querySelector("progress")?.getAttribute("value")).toBe("1048576");

    await user(() => byText(root, "button", "Hide").click());
    expect(strip()).toBeNull();
    await user(() => fake.emit("update-progress", downloading(2097152)));
    expect(strip()).toBeNull();
    await user(() => fake.emit("update-progress-reveal", downloading(3145728)));
    expect(strip()?.textContent).toContain("3.0 MB of 10.0 MB");
    await user(() => byText(root, "button", "Hide").click());
    await user(() => fake.emit("update-progress", downloading(0, null)));
    expect(strip()?.textContent).toContain("Starting…");
    await user(() => fake.emit("update-progress", null));
    expect(strip()).toBeNull();
  });

  it("keeps an event that came before the reply to its own question", async () => {
    const fake = installFakeShell();
    const { UpdateProgressPanel } = await import("./UpdateProgressPanel");
    const { container: root } = await renderUi(<UpdateProgressPanel />);
    await user(() => fake.emit("update-progress", installing));
    await reply(fake, "update_progress", downloading(1));
    expect(root.textContent).toContain("Installing Kivora 2.1.0…");
  });
});

describe("the privacy statement", () => {
  const services = (root: ParentNode) => [...root.querySelectorAll("[aria-label='Online services'] dt")].map((term) => term.textContent);

  it("names no service this build does not use, and leaves out the lines it has no setting for", async () => {
    const { PrivacyStatementDialog, BUILD_PRIVACY } = await import("./PrivacyStatementDialog");
    expect(BUILD_PRIVACY).toMatchObject({ updateHost: null, analyticsHost: null, crashHost: null, contact: "", policy: "", date: "" });
    const onClose = vi.fn();
    const { container: root } = await renderUi(<PrivacyStatementDialog onClose={onClose} />);
    expect(dialogTitle(root)).toBe("Privacy");
    expect(services(root)).toEqual(
      expect.arrayContaining([
        "Update check: Not used by this build",
        "Usage statistics: Not used by this build",
        "Crash reports: Not used by this build",
        "Online street map tiles: tile.openstreetmap.org",
      ]),
    );
    expect(root.textContent).not.toMatch(/Questions|Last updated/);
    await user(() => byText(root, "button", "OK").click());
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("names the build's hosts, contact, policy and date", async () => {
    const { PrivacyStatementDialog, BUILD_PRIVACY } = await import("./PrivacyStatementDialog");
    const settings = { ...BUILD_PRIVACY, updateHost: "updates.example.org", analyticsHost: "eu.events.example.com", contact: "privacy@example.org", policy: "", date: "1 March 2026" };
    const { container: root } = await renderUi(<PrivacyStatementDialog onClose={() => {}} settings={settings} />);
    expect(services(root)).toEqual(expect.arrayContaining(["Update check: updates.example.org", "Usage statistics: eu.events.example.com"]));
    expect(root.textContent).toContain("Write to privacy@example.org.");
    expect(root.textContent).not.toContain("The full policy is at");
    expect(root.textContent).toContain("Last updated 1 March 2026");
  });
});
