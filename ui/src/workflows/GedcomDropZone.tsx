// Where a GEDCOM file dragged onto the window, or chosen with Browse, becomes the import source.
// Files from another program reach the page as the shell's drag events with their paths; a
// drop on the page itself brings only what the page can see of them.
import { useRef, useState, type DragEvent } from "react";
import { failureText, invoke, isMigrationSource, listenDragDrop, useSubscription, type DragDropEvent } from "../backend/bridge";
import { classes } from "../controls/look";
import { Notice } from "../controls/Notice";

export const NOT_IMPORTABLE = "That file cannot be imported. Drop a GEDCOM file (.ged or .gedcom).";
export const NO_PATH = "The drop carried no readable file path — use Browse…";

export type DropOutcome = { path: string } | { message: string };

// The first path that can be imported, or why none can.
export function dropSource(paths: readonly string[]): DropOutcome {
  if (paths.length === 0) return { message: NO_PATH };
  const path = paths.find(isMigrationSource);
  return path ? { path } : { message: NOT_IMPORTABLE };
}

// Whether a drag in progress is worth highlighting the zone for, after `event`.
export function highlightAfter(event: DragDropEvent, highlighted: boolean): boolean {
  if (event.type === "enter") return (event.paths ?? []).some(isMigrationSource);
  return event.type === "over" ? highlighted : false;
}

// The local paths of a drop on the page, from its file links.
function pagePaths(transfer: DataTransfer | null): string[] {
  const links = transfer?.getData("text/uri-list") ?? "";
  return links
    .split(/\r?\n/)
    .filter((line) => line.startsWith("file://"))
    .map((line) => {
      try {
        return decodeURIComponent(new URL(line).pathname);
      } catch {
        return "";
      }
    })
    .filter(Boolean);
}

export interface GedcomDropZoneProps {
  modern: boolean;
  disabled: boolean;
  onSource: (path: string) => void;
}

export function GedcomDropZone({ modern, disabled, onSource }: GedcomDropZoneProps) {
  const [highlighted, setHighlighted] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const [choosing, setChoosing] = useState(false);
  const latest = useRef({ disabled, onSource });
  latest.current = { disabled, onSource };

  const dropped = (paths: readonly string[]) => {
    setHighlighted(false);
    if (latest.current.disabled) return;
    const outcome = dropSource(paths);
    if ("path" in outcome) {
      setMessage(null);
      latest.current.onSource(outcome.path);
    } else {
      setMessage(outcome.message);
    }
  };

  useSubscription(() =>
    listenDragDrop((event) => {
      if (event.type === "drop") dropped(event.paths ?? []);
      else setHighlighted((now) => !latest.current.disabled && highlightAfter(event, now));
    }),
  );

  const browse = async () => {
    setChoosing(true);
    setMessage(null);
    try {
      const path = await invoke<string | null>("choose_path", { kind: "migration", save: false });
      if (path) onSource(path);
    } catch (failure) {
      setMessage(failureText(failure));
    } finally {
      setChoosing(false);
    }
  };

  const onPageDrop = (event: DragEvent) => {
    event.preventDefault();
    dropped(pagePaths(event.dataTransfer));
  };

  return (
    <section
      className={classes("gedcom-drop-zone", highlighted && "is-highlighted", disabled && "is-disabled")}
      aria-label="Upload a GEDCOM file"
      aria-disabled={disabled}
      onDragOver={(event) => event.preventDefault()}
      onDrop={onPageDrop}
    >
      <strong>{modern ? "Drop a GEDCOM file here" : "Drop your GEDCOM file here"}</strong>
      <p className="hint">
        {modern
          ? "It is converted into a new Kivora tree; the file itself is only read. Coming from Family Tree Maker? Export the tree as GEDCOM there first."
          : "Converted into a new Kivora .kvr document. Coming from Family Tree Maker? Export the tree as GEDCOM there first. The source file stays untouched."}
      </p>
      <button type="button" className={modern ? "m-btn" : undefined} disabled={disabled || choosing} onClick={() => void browse()}>
        Browse for a file…
      </button>
      <Notice error={message} />
    </section>
  );
}
