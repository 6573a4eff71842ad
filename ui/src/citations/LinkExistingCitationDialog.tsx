// Links a citation already in the tree to a record: a source, then one of its citations.
import { useState } from "react";
import { invoke, useCommandAction, useCommandQuery } from "../backend/bridge";
import { DialogFrame } from "../controls/DialogFrame";
import { Notice } from "../controls/Notice";
import { classes, useModernLook } from "../controls/look";
import type { CitationRow, LinkTarget, MasterSource } from "./model";
import { citationLabel } from "./referenceNote";
import "./citations.css";

export interface LinkExistingCitationDialogProps {
  title: string;
  target: LinkTarget;
  // The citations already attached; without them the target's own are asked for.
  exclude?: readonly number[];
  onClose: () => void;
  onLinked: (id: number) => void;
}

export function LinkExistingCitationDialog({ title, target, exclude, onClose, onLinked }: LinkExistingCitationDialogProps) {
  const modern = useModernLook();
  const attached = useCommandQuery<CitationRow[]>("target_citations", { target }, 0, exclude === undefined);
  const sources = useCommandQuery<MasterSource[]>("list_master_sources");
  const [chosenSource, setChosenSource] = useState<number | null>(null);
  const sourceId = chosenSource ?? sources.data?.[0]?.id ?? null;
  const citations = useCommandQuery<CitationRow[]>("source_citations", { sourceId }, 0, sourceId !== null);
  const [search, setSearch] = useState("");
  const [chosen, setChosen] = useState<number | null>(null);
  const action = useCommandAction();
  const excluded = new Set(exclude ?? (attached.data ?? []).map((row) => row.id));
  const find = search.trim().toLowerCase();
  const shown = (citations.data ?? []).filter((row) => `${citationLabel(row)} ${row.comment ?? ""}`.toLowerCase().includes(find));

  const link = async (id: number | null) => {
    if (id === null || excluded.has(id)) return;
    const done = await action.run(() => invoke("link_citation", { id, target, certainty: 0 }).then(() => true));
    if (done) onLinked(id);
  };

  return (
    <DialogFrame
      title={title}
      onClose={onClose}
      size="wide"
      className="link-citation-dialog"
      footer={
        <>
          <button type="button" onClick={onClose}>
            Cancel
          </button>
          <button type="button" className={modern ? "m-button primary" : undefined} disabled={chosen === null || action.busy} onClick={() => void link(chosen)}>
            OK
          </button>
        </>
      }
    >
      <div className="link-citation-lists">
        <ul className="link-citation-sources" aria-label="Sources">
          {sources.data && sources.data.length === 0 && <li className="hint">This tree has no sources yet.</li>}
          {(sources.data ?? []).map((source) => (
            <li key={source.id}>
              <button
                type="button"
                aria-pressed={source.id === sourceId}
                onClick={() => {
                  setChosenSource(source.id);
                  setChosen(null);
                }}
              >
                {source.title}
              </button>
            </li>
          ))}
        </ul>
        <div>
          <input type="search" aria-label="Find a source citation" placeholder="Find" value={search} onChange={(event) => setSearch(event.target.value)} />
          <ul className="link-citation-citations" aria-label="Source citations">
            {citations.data && shown.length === 0 && <li className="hint">No source citations for this source.</li>}
            {shown.map((row) => (
              <li key={row.id}>
                <button
                  type="button"
                  className={classes(chosen === row.id && "chosen")}
                  aria-pressed={chosen === row.id}
                  disabled={excluded.has(row.id)}
                  onClick={() => setChosen(row.id)}
                  onDoubleClick={() => void link(row.id)}
                >
                  {`${citationLabel(row)}${excluded.has(row.id) ? " — already attached" : ""}`}
                </button>
              </li>
            ))}
          </ul>
        </div>
      </div>
      <Notice error={attached.error ?? sources.error ?? citations.error} />
      <Notice error={action.error} onDismiss={action.clearError} />
    </DialogFrame>
  );
}
