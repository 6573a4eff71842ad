// The slideshow's rules: how long a slide stays, and which keys move it.

export const DEFAULT_SECONDS = 5;

// Whole seconds from 1 to 60; what is not a number, or 0, is the default.
export function secondsPerSlide(typed: string): number {
  const value = Math.trunc(Number(typed.trim()));
  if (typed.trim() === "" || !Number.isFinite(value) || value === 0) return DEFAULT_SECONDS;
  return Math.min(60, Math.max(1, value));
}

export type SlideKey = "next" | "previous" | "toggle";

// Keys typed into a field or list stay there; space on a button presses the button.
function keepsKeys(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable) return true;
  const tag = target.tagName;
  return tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT" || target.getAttribute("role") === "listbox";
}

export function slideKey(key: string, target: EventTarget | null): SlideKey | null {
  if (keepsKeys(target)) return null;
  if (key === "ArrowRight") return "next";
  if (key === "ArrowLeft") return "previous";
  if (key === " " && !(target instanceof HTMLButtonElement)) return "toggle";
  return null;
}

export function stepIndex(index: number, count: number, by: 1 | -1): number {
  return count === 0 ? 0 : (index + by + count) % count;
}
