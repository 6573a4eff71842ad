// The citations attached to one record: add, edit, link, unlink, rate, copy and paste them.
import { useState } from "react";
import { invoke, useCommandAction, useCommandQuery } from "../backend/bridge";
import { Notice } from "../controls/Notice";
import { PopupMenu } from "../controls/PopupMenu";
import { classes, useModernLook } from "../controls/look";
import { CitationEditor } from "./CitationEditor";
import { ClipboardButtons } from "./ClipboardButtons";
import { LinkExistingCitationDialog } from "./LinkExistingCitationDialog";
import { clampRating, RATINGS, type CitationRow, type LinkTarget, type MasterSource, type Repository } from "./model";
import { tileText } from "./referenceNote";
import { Stars } from "./Stars";
import "./citations.css";

export interface FactCitationsPanelProps {
  target: LinkTarget;
  // The fact's name and the person's, for the texts and dialog titles.
  label: string;
  subject: string;
  revision: number;
  onChanged: () => void;
  onOpenInSources?: (target: LinkTarget) => void;
}

type Open = { kind: "new" } | { kind: "edit"; row: CitationRow } | { kind: "link" } | null;

// What an edit of the panel reads again at once: nothing (a rating shows without it), the
// citations, or the sources too (the editor may have added or changed one).
type Reread = "none" | "citations" | "all";

export function FactCitationsPanel({ target, label, subject, revision, onChanged, onOpenInSources }: FactCitationsPanelProps) {
  const modern = useModernLook();
  // The panel's own edits re-read what they changed at once; the tree's revision follows when
  // the event arrives.
  const [citationEdits, setCitationEdits] = useState(0);
  const [sourceEdits, setSourceEdits] = useState(0);
  const rows = useCommandQuery<CitationRow[]>("target_citations", { target }, revision + citationEdits);
  const sources = useCommandQuery<MasterSource[]>("list_master_sources", {}, revision + sourceEdits);
  const repositories = useCommandQuery<Repository[]>("list_repositories", {}, revision + sourceEdits);
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [open, setOpen] = useState<Open>(null);
  const action = useCommandAction();
  // A rating the back end took shows at once on the rows it was chosen on; the re-read that
  // follows the edit brings the stored one.
  const [rated, setRated] = useState<{ rows: CitationRow[]; id: number; certainty: number } | null>(null);
  const list = (rows.data ?? []).map((row) => (rated?.rows === rows.data && rated.id === row.id ? { ...row, certainty: rated.certainty } : row));
  const selected = list.find((row) => row.id === selectedId) ?? null;
  const of = `${label} of ${subject}`;

  const changed = (select: number | null | undefined, reread: Reread) => {
    if (select !== undefined) setSelectedId(select);
    if (reread !== "none") setCitationEdits((count) => count + 1);
    if (reread === "all") setSourceEdits((count) => count + 1);
    onChanged();
  };
  const edit = async (work: () => Promise<unknown>, select: number | null | undefined, reread: Reread) => {
    const done = await action.run(async () => {
      await work();
      return true;
    });
    if (done) changed(select, reread);
  };

  const rate = async (id: number, certainty: number) => {
    const shownRows = rows.data;
    await edit(
      async () => {
        await invoke("link_citation", { id, target, certainty });
        if (shownRows) setRated({ rows: shownRows, id, certainty });
      },
      undefined,
      shownRows ? "none" : "citations",
    );
  };

  const newEntries = [
    { label: "Add New Source Citation…", action: () => setOpen({ kind: "new" }) },
    { label: "Use Existing Source Citation…", action: () => setOpen({ kind: "link" }) },
  ];
  const rateEntries = RATINGS.map((rating, certainty) => ({
    label: rating,
    checked: selected !== null && clampRating(selected.certainty) === certainty,
    disabled: !selected || action.busy,
    action: () => selected && void rate(selected.id, certainty),
  }));

  return (
    <section className={classes("fact-citations", modern ? "modern" : "classic")} aria-label={`${label} source citations`}>
      <div className="fact-citations-toolbar" role="toolbar" aria-label="Source citations">
        <ClipboardButtons selected={selected} target={target} action={action} onPasted={(id) => changed(id, "citations")} />
        <PopupMenu content={modern ? "New" : "New ▾"} tooltip="Add a source citation" ariaLabel="New source citation" entries={newEntries} />
        <button type="button" title="Edit source citation" aria-label="Edit" disabled={!selected} onClick={() => selected && setOpen({ kind: "edit", row: selected })}>
          {modern ? "Edit" : "✎"}
        </button>
        <button
          type="button"
          title="Unlink source citation from this fact"
          disabled={!selected || action.busy}
          onClick={() => selected && void edit(() => invoke("unlink_citation", { id: selected.id, target }), null, "citations")}
        >
          Unlink
        </button>
        <PopupMenu content={modern ? "Rate" : "★"} tooltip="Rate the source citation" ariaLabel="Rate" entries={rateEntries} disabled={!selected} />
        {onOpenInSources && (
          <button type="button" title="View in the Sources workspace" aria-label="View in Sources" disabled={list.length === 0} onClick={() => onOpenInSources(target)}>
            {modern ? "View in Sources" : "↗"}
          </button>
        )}
      </div>
      <Notice error={rows.error ?? sources.error ?? repositories.error} />
      <Notice error={action.error} onDismiss={action.clearError} />
      {rows.data && list.length === 0 ? (
        modern ? (
          <p className="fact-citations-empty">{`No citations for this ${label} fact yet. Use New to cite the record that supports it.`}</p>
        ) : (
          <div className="fact-citations-empty">
            <h4>{`${label} source citations`}</h4>
            <p>{`Click the New button to add a source citation for this ${label} fact`}</p>
          </div>
        )
      ) : (
        <ul className="fact-citations-list" aria-label="Citations">
          {list.map((row) => (
            <li key={row.id}>
              <button
                type="button"
                className="citation-tile"
                aria-pressed={row.id === selectedId}
                title="Double-click to edit this source citation"
                onClick={() => setSelectedId(row.id)}
                onDoubleClick={() => setOpen({ kind: "edit", row })}
              >
                <span className="citation-tile-text">{tileText(row, sources.data ?? [], repositories.data ?? [])}</span>
                <Stars certainty={row.certainty} />
              </button>
            </li>
          ))}
        </ul>
      )}
      {(open?.kind === "new" || open?.kind === "edit") && (
        <CitationEditor
          title={`${open.kind === "new" ? "Add" : "Edit"} Source Citation for ${of}`}
          citation={open.kind === "edit" ? open.row : null}
          target={target}
          onClose={() => setOpen(null)}
          onSaved={(id) => {
            setOpen(null);
            changed(id, "all");
          }}
        />
      )}
      {open?.kind === "link" && (
        <LinkExistingCitationDialog
          title={`Find Source Citation for ${of}`}
          target={target}
          exclude={list.map((row) => row.id)}
          onClose={() => setOpen(null)}
          onLinked={(id) => {
            setOpen(null);
            changed(id, "citations");
          }}
        />
      )}
    </section>
  );
}
