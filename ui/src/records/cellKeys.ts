// The keys of a field edited in place: Enter leaves it (which saves), Escape puts back what
// is stored.
import type { KeyboardEvent } from "react";

export function cellKeys(onEscape: (field: HTMLInputElement) => void) {
  return (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      event.currentTarget.blur();
    } else if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      onEscape(event.currentTarget);
    }
  };
}
