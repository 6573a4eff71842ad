// The inner height of an element, measured when it mounts and again whenever it is resized;
// `initial` until then, and where the page has no layout.
import { useLayoutEffect, useState, type RefObject } from "react";

const HEIGHT = (element: HTMLElement) => element.clientHeight;
const WIDTH = (element: HTMLElement) => element.clientWidth;

export function useElementHeight(ref: RefObject<HTMLElement | null>, initial: number): number {
  return useElementSize(ref, initial, HEIGHT);
}

// The element's inner width, as the height above.
export function useElementWidth(ref: RefObject<HTMLElement | null>, initial: number): number {
  return useElementSize(ref, initial, WIDTH);
}

function useElementSize(ref: RefObject<HTMLElement | null>, initial: number, read: (element: HTMLElement) => number): number {
  const [size, setSize] = useState(initial);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    const measure = () => {
      const measured = read(element);
      if (measured > 0) setSize(measured);
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    // Measured in the next frame, not inside the observer's delivery: a height that changes what
    // is drawn (the rows of a list that sizes to them) would otherwise resize the element again
    // within the same delivery, which the engine reports as an error on the console.
    let frame = 0;
    const observer = new ResizeObserver(() => {
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(measure);
    });
    observer.observe(element);
    return () => {
      cancelAnimationFrame(frame);
      observer.disconnect();
    };
  }, [ref, read]);
  return size;
}
