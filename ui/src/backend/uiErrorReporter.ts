// Errors of the page that nobody caught go to the back end as crash reports, which it sends only
// with the user's consent and after removing what could name them or their files. Installed
// once per page, before it is first drawn, and only inside the desktop program.
import { backendAvailable, invoke } from "./bridge";

let installed = false;

// An error object as its name, ": " and its message, with its stack; anything else as text.
export function describeFailure(failure: unknown): { message: string; stack: string | null } {
  if (failure instanceof Error) {
    return { message: `${failure.name}: ${failure.message}`, stack: failure.stack ?? null };
  }
  return { message: String(failure), stack: null };
}

function report(failure: unknown): void {
  invoke("report_ui_error", describeFailure(failure)).catch(() => {});
}

export function installUiErrorReporter(target: Window = window): void {
  if (installed || !backendAvailable) return;
  installed = true;
  target.addEventListener("error", (event: ErrorEvent) => report(event.error ?? event.message));
  target.addEventListener("unhandledrejection", (event: PromiseRejectionEvent) =>
    report(event.reason),
  );
}
