// A titled pane of a workspace, with its tools in the head.
import { type ReactNode } from "react";
import { classes } from "./look";

export function Pane({ title, tools, className, children }: { title?: ReactNode; tools?: ReactNode; className?: string; children?: ReactNode }) {
  return (
    <section className={classes("pane", className)}>
      {(title || tools) && (
        <header className="pane-head">
          {title && <h3>{title}</h3>}
          <div className="pane-tools">{tools}</div>
        </header>
      )}
      {children}
    </section>
  );
}
