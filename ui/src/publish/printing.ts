// Printing the document a view shows: Ctrl+P (Cmd+P) once it is ready, instead of the window,
// and the print itself once the preview has drawn every page.
import { useEffect } from "react";
import { failureText } from "../backend/bridge";

export function usePrintShortcut(ready: boolean, print: () => void): void {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "p" && ready) {
        event.preventDefault();
        print();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [ready, print]);
}

// Prints the window, whose print layout shows only the preview's pages; a failure is told by its text.
export function printWindow(onFailure: (text: string) => void): void {
  try {
    window.print();
  } catch (failed) {
    onFailure(failureText(failed));
  }
}
