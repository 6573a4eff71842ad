import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { installUiErrorReporter } from "./uiErrorReporter";
import "./styles.css";

installUiErrorReporter();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
