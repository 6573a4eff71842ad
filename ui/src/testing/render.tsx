// Renders a hook inside a real React root under happy-dom and keeps its latest value.
import { act, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { vi } from "vitest";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

// What a test rendered and has not unmounted yet; `cleanUpPage` unmounts it, so that no hook
// or view of one test (its timers, its calls to the back end) lives on into the next.
const mounted = new Set<{ unmount: () => Promise<void> }>();

export interface Rendered<P, R> {
  current: () => R;
  rerender: (props: P) => Promise<void>;
  unmount: () => Promise<void>;
}

export async function renderHook<P, R>(hook: (props: P) => R, props: P): Promise<Rendered<P, R>> {
  let value: R;
  function Probe({ input }: { input: P }): ReactNode {
    value = hook(input);
    return null;
  }
  const root: Root = createRoot(document.createElement("div"));
  await act(async () => root.render(<Probe input={props} />));
  const rendered: Rendered<P, R> = {
    current: () => value,
    rerender: (next) => act(async () => root.render(<Probe input={next} />)),
    unmount: async () => {
      if (mounted.delete(rendered)) await act(async () => root.unmount());
    },
  };
  mounted.add(rendered);
  return rendered;
}

export interface RenderedUi {
  container: HTMLElement;
  rerender: (ui: ReactNode) => Promise<void>;
  unmount: () => Promise<void>;
}


// Renders a view into the document, so that focus and dialogs behave as in the window.
export async function renderUi(ui: ReactNode): Promise<RenderedUi> {
  const container = document.body.appendChild(document.createElement("div"));
  const root: Root = createRoot(container);
  await act(async () => root.render(ui));
  const rendered: RenderedUi = {
    container,
    rerender: (next) => act(async () => root.render(next)),
    unmount: async () => {
      if (!mounted.delete(rendered)) return;
      await act(async () => root.unmount());
      container.remove();
    },
  };
  mounted.add(rendered);
  return rendered;
}

// After each test: the views it left unmounted, the page's storage emptied, the fake back end
// gone and the modules loaded afresh, so that each test starts from a new page.
export async function cleanUpPage(): Promise<void> {
  for (const rendered of [...mounted]) await rendered.unmount();
  localStorage.clear();
  vi.unstubAllGlobals();
  vi.resetModules();
}

// Lets React draw until `find` sees what it looks for. The deadline is wall time, not a count of
// rounds, so a busy machine gets the same chance as an idle one.
export async function until<T>(find: () => T | null | undefined | false, what = "not shown"): Promise<T> {
  const deadline = Date.now() + 10_000;
  for (;;) {
    const found = find();
    if (found) return found;
    if (Date.now() > deadline) throw new Error(what);
    await act(async () => new Promise((resolve) => setTimeout(resolve, 5)));
  }
}

// Runs a user's action and lets React draw what follows from it.
export async function user(step: () => void | Promise<void>): Promise<void> {
  await act(async () => {
    await step();
  });
}

export function pressKey(target: Element, key: string): void {
  target.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
}

export function byText<T extends Element = HTMLElement>(root: ParentNode, selector: string, text: string): T {
  const found = [...root.querySelectorAll<T>(selector)].find((element) => element.textContent?.trim() === text);
  if (!found) throw new Error(`No ${selector} reads “${text}”`);
  return found;
}

// Changes a field as typing or choosing would, so that React sees the change.
export function changeValue(field: HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement, value: string): void {
  const prototype =
    field instanceof HTMLSelectElement ? HTMLSelectElement.prototype : field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(prototype, "value")!.set!.call(field, value);
  field.dispatchEvent(new Event(field instanceof HTMLSelectElement ? "change" : "input", { bubbles: true }));
}
