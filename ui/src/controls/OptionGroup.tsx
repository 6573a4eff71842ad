// A framed group of options under its legend.
import { type ReactNode } from "react";
import { sentenceCase } from "../format/text";
import { classes, useModernLook } from "./look";

export function OptionGroup({ legend, className, children }: { legend: string; className?: string; children?: ReactNode }) {
  const modern = useModernLook();
  if (!modern) {
    return (
      <fieldset className={classes("option-group", className)}>
        <legend>{legend}</legend>
        {children}
      </fieldset>
    );
  }
  const text = sentenceCase(legend);
  return (
    <details className={classes("option-group", className)} open>
      <summary>{text}</summary>
      <fieldset>
        <legend>{text}</legend>
        {children}
      </fieldset>
    </details>
  );
}
