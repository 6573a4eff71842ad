// Renders a hook inside a real React root under happy-dom and keeps its latest value.
import { act, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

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
  return {
    current: () => value,
    rerender: (next) => act(async () => root.render(<Probe input={next} />)),
    unmount: () => act(async () => root.unmount()),
  };
}
