// Printing the page.

// Opens the browser's print dialog for the whole page; the style sheet hides the window frame.
export function printPage(): void {
  globalThis.print?.();
}
