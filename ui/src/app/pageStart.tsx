// How the page starts, in this order: the preference store from its local mirror and the
// bridge's look for a back end (both as their modules load), error reporting, the content
// policy narrowed to the online services the user has on, the look on the root element so
// that the first paint has it, and then the React root.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { installUiErrorReporter } from "../backend/uiErrorReporter";
import { startHoldingPolicyToChoice } from "../places/placeOnlineServices";
import { applyStoredLook } from "../prefs/themes";
import { App } from "./App";

export function startPage(rootElement: HTMLElement, documentRoot: HTMLElement = document.documentElement): void {
  installUiErrorReporter();
  startHoldingPolicyToChoice();
  applyStoredLook(documentRoot);
  createRoot(rootElement).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}
