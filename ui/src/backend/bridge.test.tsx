// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, settle, type FakeShell } from "../testing/fakeShell";
import { renderHook } from "../testing/render";

type Bridge = typeof import("./bridge");

async function withShell(label = "main"): Promise<[Bridge, FakeShell]> {
  const fake = installFakeShell(label);
  return [await import("./bridge"), fake];
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.resetModules();
});

describe("events", () => {
  it("passes on only what concerns this window", async () => {
    const [bridge, fake] = await withShell("tree-2");
    const seen: string[] = [];
    const ends = await Promise.all([
      bridge.listenTreeChanged(() => seen.push("tree")),
      bridge.listenMenuCommand((id) => seen.push(`menu ${id}`)),
      bridge.listenDragDrop((event) => seen.push(`${event.type} ${event.paths?.join(",") ?? "-"}`)),
    ]);
    fake.emit("tree-changed", { windows: ["main"] });
    fake.emit("tree-changed", { windows: ["tree-2"] });
    fake.emit("tree-changed", {});
    fake.emit("menu-command", { window: "main", id: "options" });
    fake.emit("menu-command", { window: "tree-2", id: "options" });
    fake.emit("menu-command", null);
    fake.emit("drag-enter", { paths: ["/a.ged"] });
    fake.emit("drag-over", null);
    fake.emit("drag-drop", {});
    fake.emit("drag-leave", null);
    expect(seen).toEqual(["tree", "tree", "menu options", "enter /a.ged", "over -", "drop ", "leave -"]);
    ends.forEach((end) => end());
    fake.emit("tree-changed", {});
    fake.emit("drag-leave", null);
    expect(seen).toHaveLength(7);
  });

  it("registers nothing and fails every command without a back end", async () => {
    const bridge = await import("./bridge");
    expect(bridge.backendAvailable).toBe(false);
    expect(bridge.currentWindowLabel()).toBe("main");
    const end = await bridge.listenTreeChanged(() => {});
    expect(end()).toBeUndefined();
    await expect(bridge.invoke("tree_info")).rejects.toBe(bridge.NO_BACKEND);
  });
});

describe("shared helpers", () => {
  it("names files and formats", async () => {
    const bridge = await import("./bridge");
    expect(bridge.safeFileName('Smith/Jones: who?<1>"x"|\\*\u0001')).toBe("Smith_Jones_ who__1__x_____");
    expect(["Tree.GED", "b.ftmb", "c.ftm", "x.gedcom", "y.txt"].map(bridge.isMigrationSource)).toEqual([
      true, true, true, true, false,
    ]);
    expect(["a.JPG", "b.webp", "jpg", "c.tiff"].map(bridge.isPortraitImage)).toEqual([true, true, false, false]);
    expect(["Male", "Female", "Other", "Unknown", null].map(bridge.sexCode)).toEqual(["M", "F", "O", "U", "U"]);
    expect(
      [{ kind: "gedcom", version: "5.5.1" }, { kind: "gedcom" }, { kind: "ftm_tree" }, { kind: "archive" }, { kind: "odd_kind_x" }].map(
        bridge.sourceFormatLabel,
      ),
    ).toEqual(["GEDCOM 5.5.1", "GEDCOM ", "Family Tree Maker tree file", "ZIP archive", "odd kind x"]);
    expect(
      [{ start_year: 1914, end_year: 1914 }, { start_year: 1914, end_year: 1918 }, { start_year: 1066 }].map(
        bridge.historicalYears,
      ),
    ).toEqual(["1914", "1914–1918", "1066"]);
  });
});

describe("useCommandQuery", () => {
  type Props = { args: Record<string, unknown>; revision: number; enabled: boolean };

  it("sends once for equal arguments, keeps data over a new revision and drops stale replies", async () => {
    const [bridge, fake] = await withShell();
    const query = await renderHook(
      (props: Props) => bridge.useCommandQuery<string>("people", props.args, props.revision, props.enabled),
      { args: { q: "a", skip: undefined }, revision: 0, enabled: true } as Props,
    );
    expect(fake.calls.map((call) => call.args)).toEqual([{ q: "a" }]);
    await query.rerender({ args: { q: "a" }, revision: 0, enabled: true });
    expect(fake.calls).toHaveLength(1);
    await act(async () => fake.calls[0].resolve("first"));
    expect(query.current()).toMatchObject({ data: "first", loading: false, error: null });

    await query.rerender({ args: { q: "a" }, revision: 1, enabled: true });
    expect(fake.calls).toHaveLength(2);
    expect(query.current()).toMatchObject({ data: "first", loading: true });

    // New arguments while the revision's reply is in flight: that reply is dropped, even last.
    await query.rerender({ args: { q: "b" }, revision: 1, enabled: true });
    expect(query.current().data).toBeNull();
    await act(async () => fake.calls[2].resolve("b"));
    await act(async () => fake.calls[1].resolve("stale"));
    expect(query.current()).toMatchObject({ data: "b", loading: false });

    await act(async () => query.current().refresh());
    expect(fake.calls[3].args).toEqual({ q: "b" });
    await act(async () => fake.calls[3].reject("Something broke."));
    expect(query.current()).toMatchObject({ data: "b", error: "Something broke.", loading: false });
  });

  it("clears and sends nothing while disabled, and sends again when enabled", async () => {
    const [bridge, fake] = await withShell();
    const query = await renderHook(
      (props: Props) => bridge.useCommandQuery<string>("people", props.args, props.revision, props.enabled),
      { args: {}, revision: 0, enabled: true },
    );
    await act(async () => fake.calls[0].resolve("data"));
    await query.rerender({ args: {}, revision: 0, enabled: false });
    expect(query.current()).toMatchObject({ data: null, loading: false });
    expect(fake.calls).toHaveLength(1);
    await query.rerender({ args: {}, revision: 0, enabled: true });
    expect(fake.calls).toHaveLength(2);
    await query.unmount();
    fake.calls[1].resolve("late");
    await settle();
  });
});

describe("useCommandAction", () => {
  it("keeps the failure as text, clears it on the next run and ignores a gone view", async () => {
    const [bridge] = await withShell();
    const succeeded = vi.fn();
    const action = await renderHook(() => bridge.useCommandAction(succeeded), {});
    let result: unknown = "unset";
    await act(async () => {
      result = await action.current().run(() => Promise.reject("No such person."));
    });
    expect(result).toBeUndefined();
    expect(action.current()).toMatchObject({ error: "No such person.", busy: false });
    expect(succeeded).not.toHaveBeenCalled();

    let finish: (value: number) => void = () => {};
    let pending: Promise<number | undefined> = Promise.resolve(undefined);
    await act(async () => {
      pending = action.current().run(() => new Promise<number>((resolve) => (finish = resolve)));
    });
    expect(action.current()).toMatchObject({ error: null, busy: true });
    await act(async () => finish(7));
    expect(await pending).toBe(7);
    expect(succeeded).toHaveBeenCalledTimes(1);

    await act(async () => {
      pending = action.current().run(() => new Promise<number>((resolve) => (finish = resolve)));
    });
    await action.unmount();
    finish(8);
    expect(await pending).toBeUndefined();
    expect(succeeded).toHaveBeenCalledTimes(1);
  });
});

describe("saveExportFile", () => {
  const cases = [
    { name: "the dialog confirmed replacing", exists: true, refuses: false, confirms: false, overwrites: [true], result: "/t/a.pdf" },
    { name: "a new file", exists: false, refuses: false, confirms: false, overwrites: [false], result: "/t/a.pdf" },
    { name: "a failed check, then the user agrees", exists: "fail", refuses: true, confirms: true, overwrites: [false, true], result: "/t/a.pdf" },
    { name: "a failed check, then the user declines", exists: "fail", refuses: true, confirms: false, overwrites: [false], result: null },
  ] as const;

  it.each(cases)("$name", async ({ exists, refuses, confirms, overwrites, result }) => {
    const [bridge, fake] = await withShell();
    const writes: Record<string, unknown>[] = [];
    fake.answer("choose_path", (args) => {
      expect(args).toEqual({ kind: "pdf", save: true, defaultName: "Report_ A_B.pdf" });
      return "/t/a.pdf";
    });
    fake.answer("export_path_exists", () => {
      if (exists === "fail") throw "cannot look";
      return exists;
    });
    fake.answer("report_export_pdf", (args) => {
      writes.push(args);
      if (refuses && args.overwrite !== true) throw "Confirm overwrite: /t/a.pdf";
      return null;
    });
    const questions: string[] = [];
    const saved = await bridge.saveExportFile(
      "pdf",
      `${bridge.safeFileName("Report: A/B")}.pdf`,
      "report_export_pdf",
      () => ({ bytes: [1, 2] }),
      (question) => (questions.push(question), confirms),
    );
    expect(saved).toBe(result);
    expect(writes.map((args) => args.overwrite)).toEqual(overwrites);
    expect(writes[0]).toEqual({ bytes: [1, 2], path: "/t/a.pdf", overwrite: overwrites[0] });
    expect(questions).toEqual(refuses ? ["Replace the existing file “/t/a.pdf”?"] : []);
  });

  it("builds nothing when the user cancels and passes other failures on", async () => {
    const [bridge, fake] = await withShell();
    const build = vi.fn(() => ({ csv: "a" }));
    fake.answer("choose_path", () => null);
    expect(await bridge.saveExportFile("csv", null, "report_export_csv", build)).toBeNull();
    expect(build).not.toHaveBeenCalled();
    fake.answer("choose_path", () => "/t/a.csv");
    fake.answer("export_path_exists", () => false);
    fake.answer("report_export_csv", () => {
      throw "Disk full.";
    });
    await expect(bridge.saveExportFile("csv", null, "report_export_csv", build)).rejects.toBe("Disk full.");
  });
});
