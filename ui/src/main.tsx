import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { applyStoredLook } from "./themes";
import { installUiErrorReporter } from "./uiErrorReporter";
import "./fonts.css";
import "./themes.css";
import "./controls.css";
import "./styles.css";

installUiErrorReporter();
applyStoredLook();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
