// The publications kept from an imported Family Tree Maker tree, each with what it maps to and
// a button that saves a recognised report as a local definition with default options.
import { useEffect, useState } from "react";
import { failureText, invoke } from "../backend/bridge";
import { Notice } from "../controls/Notice";
import { mappingLines, recognise, type ImportedPublication } from "./importedPublications";
import { reportKind } from "./kinds/catalogue";
import { defaultOptions } from "./reportOptions";
import { changeSavedList, SAVED_REPORTS } from "./savedLists";

export function ImportedPublicationsPanel({ revision, onSaved }: { revision: number; onSaved: (entries: Record<string, unknown>[]) => void }) {
  const [publications, setPublications] = useState<ImportedPublication[]>([]);
  const [message, setMessage] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  useEffect(() => {
    let current = true;
    invoke<ImportedPublication[]>("imported_publications").then(
      (list) => current && setPublications(Array.isArray(list) ? list : []),
      () => current && setPublications([]),
    );
    return () => {
      current = false;
    };
  }, [revision]);
  if (publications.length === 0) return null;

  const save = async (publication: ImportedPublication, key: string, label: string) => {
    const name = (publication.name ?? "").trim() || label;
    setFailure(null);
    try {
      const entry = { id: `ftm-publication-${publication.ordinal}`, name, kind: key, rootId: null, options: defaultOptions(new Date().getFullYear()) };
      onSaved(await changeSavedList(SAVED_REPORTS, { put: entry }));
      setMessage(`Saved “${name}” as a local report. Open it to choose the primary person and options.`);
    } catch (failed) {
      setFailure(`Could not save: ${failureText(failed)}`);
    }
  };

  return (
    <section className="imported-publications">
      <h4>Imported from Family Tree Maker</h4>
      <p className="hint">
        These saved publications came with the imported tree. Their layout XML is kept unchanged but not interpreted; a recognised report or chart can be saved as a local definition with default options.
      </p>
      <Notice error={failure} onDismiss={() => setFailure(null)}>
        {message}
      </Notice>
      <ul>
        {publications.map((publication) => {
          const recognised = recognise(publication);
          const kind = recognised.kind === "report" ? reportKind(recognised.key) : undefined;
          const label = kind?.label ?? null;
          const lines = mappingLines(publication, label);
          return (
            <li key={publication.ordinal}>
              <strong>{(publication.name ?? "").trim() || "(unnamed publication)"}</strong> <span className="muted">{publication.type}</span>
              <p>{label ? `Maps to: ${label}` : `Not mapped: ${recognised.kind === "none" ? recognised.reason : "This kind of publication cannot be made here yet."}`}</p>
              {lines.mapped.length > 0 && <p className="hint">Mapped: {lines.mapped.join("; ")}</p>}
              <p className="hint">Not mapped: {lines.unmapped.join("; ")}</p>
              {kind && (
                <button type="button" onClick={() => save(publication, kind.key, kind.label)}>
                  Save as local report
                </button>
              )}
            </li>
          );
        })}
      </ul>
    </section>
  );
}
