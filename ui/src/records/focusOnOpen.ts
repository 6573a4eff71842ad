// Gives the focus to a control of a dialog once the dialog is shown: showing a modal dialog
// focuses its first control (the close button), which would win over the field's own autofocus.
import { useEffect, useRef } from "react";

export function useFocusOnOpen<T extends HTMLElement>() {
  const element = useRef<T>(null);
  // The dialog frame, a child, shows the dialog in its own effect, which runs before this one.
  useEffect(() => element.current?.focus(), []);
  return element;
}
