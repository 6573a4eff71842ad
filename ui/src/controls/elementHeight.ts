// The inner height of an element, measured when it mounts and again whenever it is resized;
// `initial` until then, and where the page has no layout.
import { useLayoutEffect, useState, type RefObject } from "react";

export function useElementHeight(ref: RefObject<HTMLElement | null>, initial: number): number {
  const [height, setHeight] = useState(initial);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    const measure = () => {
      if (element.clientHeight > 0) setHeight(element.clientHeight);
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
  }, [ref]);
  return height;
}
