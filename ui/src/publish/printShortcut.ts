// Ctrl+P (Cmd+P) prints the document a view shows, once it is ready, instead of the window.
import { useEffect } from "react";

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
