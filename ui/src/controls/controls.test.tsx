// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, settle } from "../testing/fakeShell";
import { byText, pressKey, renderUi, user, cleanUpPage } from "../testing/render";

// The controls under test, loaded once the look is stored.
async function controls(look = "modern") {
  localStorage.setItem("kivora-preferences", JSON.stringify({ "general.interface": look }));
  return {
    ...(await import("./DialogFrame")),
    ...(await import("./EntryFeedback")),
    ...(await import("./Notice")),
    ...(await import("./PathField")),
    ...(await import("./PopupMenu")),
    ...(await import("./RequestSequence")),
    ...(await import("./ZoomControl")),
    ...(await import("../format/text")),
  };
}

afterEach(cleanUpPage);

describe("Notice", () => {
  it("draws nothing without error or content, an alert with an error, a hint with content", async () => {
    const { Notice } = await controls("classic");
    const dismissed = vi.fn();
    const rendered = await renderUi(<Notice />);
    expect(rendered.container.innerHTML).toBe("");
    await rendered.rerender(<Notice error="The file is gone" onDismiss={dismissed} />);
    const button = rendered.container.querySelector<HTMLButtonElement>('[role="alert"] button')!;
    expect(rendered.container.querySelector('[role="alert"]')!.textContent).toBe("The file is gone×");
    expect([button.getAttribute("aria-label"), button.title]).toEqual(["Dismiss message", "Dismiss"]);
    await user(() => button.click());
    expect(dismissed).toHaveBeenCalledOnce();
    await rendered.rerender(<Notice>Saved</Notice>);
    expect(rendered.container.querySelector('p[role="status"]')!.textContent).toBe("Saved");
  });

  it("keeps its line in place without news when asked, so that what follows stays put", async () => {
    const { Notice } = await controls();
    const rendered = await renderUi(<Notice keepPlace>Preparing report… 40 %</Notice>);
    const line = rendered.container.querySelector('p.hint[role="status"]');
    await rendered.rerender(<Notice keepPlace>{null}</Notice>);
    expect(rendered.container.querySelector('p.hint[role="status"]')).toBe(line);
    expect(line!.textContent).toBe("\u00a0");
  });
});

describe("DialogFrame", () => {
  it("asks its owner on Escape, stays open when ignored, and gives the focus back", async () => {
    const { DialogFrame } = await controls();
    const opener = document.body.appendChild(document.createElement("button"));
    opener.focus();
    const closed = vi.fn();
    const rendered = await renderUi(
      <DialogFrame title="Options" onClose={closed} size="wide">
        <input />
      </DialogFrame>,
    );
    const dialog = rendered.container.querySelector("dialog")!;
    expect(dialog.open).toBe(true);
    expect(dialog.className).toBe("dialog-frame wide");
    expect(document.getElementById(dialog.getAttribute("aria-labelledby")!)!.textContent).toBe("Options");
    const cancel = new Event("cancel", { cancelable: true });
    await user(() => void dialog.dispatchEvent(cancel));
    expect(cancel.defaultPrevented).toBe(true);
    expect(closed).toHaveBeenCalledOnce();
    expect(dialog.open).toBe(true);
    const close = rendered.container.querySelector<HTMLButtonElement>(".dialog-close")!;
    expect([close.getAttribute("aria-label"), close.title]).toEqual(["Close dialog", "Close (Escape)"]);
    await user(() => close.click());
    expect(closed).toHaveBeenCalledTimes(2);
    rendered.container.querySelector("input")!.focus();
    await rendered.unmount();
    expect(document.activeElement).toBe(opener);
    opener.remove();
  });

  // A closed dialog's fields cannot take the focus as they mount; the dialog gives it once open.
  it("gives the focus to its control marked for it once it shows, as PathField marks its own", async () => {
    const { DialogFrame, PathField } = await controls();
    const rendered = await renderUi(
      <DialogFrame title="Backup tree" onClose={() => {}}>
        <input aria-label="Other" />
        <input aria-label="Marked" data-autofocus />
      </DialogFrame>,
    );
    expect(document.activeElement?.getAttribute("aria-label")).toBe("Marked");
    await rendered.rerender(<PathField label="Backup path" value="" onChange={() => {}} kind="backup" autoFocus />);
    expect(rendered.container.querySelector("input[data-autofocus]")?.closest("label")?.textContent).toContain("Backup path");
  });
});

describe("ZoomControl", () => {
  const steps = [50, 75, 100, 125, 150];

  it.each([
    [0, "out", 75],
    [0, "in", 100],
    [150, "in", 150],
    [110, "in", 125],
    [110, "out", 100],
    [50, "out", 50],
  ] as const)("from %i zooming %s gives %i", async (zoom, direction, expected) => {
    const { stepZoom } = await controls();
    expect(stepZoom(zoom, steps, direction)).toBe(expected);
  });

  it.each([
    [0, false, false, "true"],
    [50, true, false, "false"],
    [150, false, true, "false"],
  ])("at %i: zoom out disabled %s, zoom in disabled %s, fit pressed %s", async (zoom, outOff, inOff, pressed) => {
    const { ZoomControl } = await controls();
    const onZoom = vi.fn();
    const rendered = await renderUi(<ZoomControl zoom={zoom} steps={steps} onZoom={onZoom} />);
    const button = (label: string) => rendered.container.querySelector<HTMLButtonElement>(`[aria-label="${label}"]`)!;
    expect([button("Zoom out").disabled, button("Zoom in").disabled]).toEqual([outOff, inOff]);
    expect(byText(rendered.container, "button", "Fit width").getAttribute("aria-pressed")).toBe(pressed);
    expect([...rendered.container.querySelectorAll("option")].slice(0, 6).map((option) => option.textContent)).toEqual([
      "Fit width", "50%", "75%", "100%", "125%", "150%",
    ]);
  });
});

describe("PopupMenu", () => {
  async function menu() {
    const { PopupMenu } = await controls();
    const ran: string[] = [];
    const rendered = await renderUi(
      <PopupMenu
        content="View"
        ariaLabel="View options"
        entries={[
          { label: "Locked", action: () => ran.push("locked"), disabled: true },
          { label: "Names", action: () => ran.push("names"), checked: true },
          "separator",
          { label: "Dates", action: () => ran.push("dates"), checked: false },
        ]}
      />,
    );
    const button = rendered.container.querySelector<HTMLButtonElement>('[aria-label="View options"]')!;
    const items = () => [...rendered.container.querySelectorAll<HTMLButtonElement>('[role^="menuitem"]')];
    return { button, items, ran };
  }

  it("opens by keys on its first enabled entry, moves by arrows and closes on Escape", async () => {
    const { button, items, ran } = await menu();
    button.focus();
    await user(() => pressKey(button, "ArrowDown"));
    expect(items().map((item) => item.textContent)).toEqual(["Locked", "✓Names", "Dates"]);
    expect(document.activeElement).toBe(items()[1]);
    await user(() => pressKey(document.activeElement!, "ArrowDown"));
    expect(document.activeElement).toBe(items()[2]);
    await user(() => pressKey(document.activeElement!, "ArrowDown"));
    expect(document.activeElement).toBe(items()[1]);
    await user(() => pressKey(document.activeElement!, "Escape"));
    expect(items()).toHaveLength(0);
    expect(document.activeElement).toBe(button);
    await user(() => pressKey(button, "Enter"));
    await user(() => items()[2].click());
    expect(ran).toEqual(["dates"]);
    expect(items()).toHaveLength(0);
  });

  it("keeps a disabled entry from running or closing, and closes on a press outside", async () => {
    const { button, items, ran } = await menu();
    await user(() => button.click());
    await user(() => items()[0].click());
    expect(ran).toEqual([]);
    expect(items()).toHaveLength(3);
    await user(() => void document.body.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
    expect(items()).toHaveLength(0);
  });
});

describe("PathField", () => {
  it("browses with the kind, waits while the dialog is open, and shows a failure", async () => {
    const fake = installFakeShell();
    const { PathField } = await controls();
    const onChange = vi.fn();
    const rendered = await renderUi(<PathField label="GEDCOM file" value="" onChange={onChange} kind="gedcom" />);
    const browse = rendered.container.querySelector<HTMLButtonElement>('[aria-label="Browse for GEDCOM file"]')!;
    await user(() => browse.click());
    expect(fake.calls.map((call) => [call.command, call.args])).toEqual([["choose_path", { kind: "gedcom", save: false }]]);
    expect(browse.disabled).toBe(true);
    await user(async () => {
      fake.calls[0].resolve("/home/a/tree.ged");
      await settle();
    });
    expect(onChange).toHaveBeenCalledWith("/home/a/tree.ged");
    expect(browse.disabled).toBe(false);
    await user(() => browse.click());
    await user(async () => {
      fake.calls[1].reject("The file dialog could not open");
      await settle();
    });
    expect(rendered.container.querySelector('[role="alert"]')!.textContent).toBe("The file dialog could not open");
  });
});

describe("texts and requests", () => {
  it.each([
    ["Help Improve Kivora:", "Help improve Kivora:"],
    ["Default Location for New Tree File:", "Default location for new tree file:"],
    ["Use AKA in GEDCOM Exports", "Use AKA in GEDCOM exports"],
    ["Backup Tree File:", "Backup tree file:"],
  ])("sentenceCase(%j) is %j", async (text, expected) => {
    const { sentenceCase } = await controls();
    expect(sentenceCase(text)).toBe(expected);
  });

  it("RequestSequence drops earlier and invalidated requests and answers for other texts", async () => {
    const { RequestSequence } = await controls();
    const sequence = new RequestSequence();
    const first = sequence.begin();
    const second = sequence.begin();
    expect([sequence.superseded(first), sequence.superseded(second)]).toEqual([true, false]);
    sequence.invalidate();
    expect(sequence.superseded(second)).toBe(true);
    expect(sequence.superseded(sequence.begin())).toBe(false);
    sequence.track(true, "Paris");
    expect([sequence.showing("Paris"), sequence.showing("Lyon")]).toEqual([true, false]);
    sequence.track(false, "Paris");
    expect(sequence.showing("Paris")).toBe(false);
  });

  it("EntryFeedback shows an error alone, else its hint, note and unrecognized place", async () => {
    const { EntryFeedback } = await controls();
    const rendered = await renderUi(<EntryFeedback state={{ error: "Not a date", hint: "4 Dec 1920" }} />);
    expect(rendered.container.textContent).toBe("Not a date");
    await rendered.rerender(<EntryFeedback state={{ hint: "4 Dec 1920", note: "Read as day first", unrecognized: true }} />);
    expect([...rendered.container.children].map((line) => line.textContent)).toEqual([
      "✓ 4 Dec 1920", "ℹ Read as day first", "? Place not recognized",
    ]);
  });
});
