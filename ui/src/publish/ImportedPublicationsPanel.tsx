// The publications kept from an imported Family Tree Maker tree, each with what it maps to and
// a button that saves a recognised report or chart as a local definition with default options.
import { useEffect, useState } from "react";
import { failureText, invoke } from "../backend/bridge";
import { Notice } from "../controls/Notice";
import { mappingLines, recognise, type ImportedPublication } from "./importedPublications";
import { chartKind } from "./charts/chartKinds";
import { defaultChartOptions } from "./charts/chartOptions";
import { reportKind } from "./kinds/catalogue";
import { defaultOptions } from "./reportOptions";
import { changeSavedList, SAVED_CHARTS, SAVED_REPORTS } from "./savedLists";

// `onSaved` hears the list a report went into, `onSavedChart` the list of saved charts.
// The recognition names the horizontal hourglass by another key than the chart designer's.
const designerKey = (key: string) => (key === "hourglassHorizontal" ? "horizontalHourglass" : key);

export function ImportedPublicationsPanel({ revision, onSaved, onSavedChart }: { revision: number; onSaved: (entries: Record<string, unknown>[]) => void; onSavedChart?: (entries: Record<string, unknown>[]) => void }) {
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

  const save = async (publication: ImportedPublication, key: string, label: string, chart: boolean) => {
    const name = (publication.name ?? "").trim() || label;
    setFailure(null);
    try {
      const id = `ftm-publication-${publication.ordinal}`;
      if (chart) {
        const entries = await changeSavedList(SAVED_CHARTS, { put: { id, name, kind: key, rootId: null, options: defaultChartOptions(chartKind(key)!.key) } });
        (onSavedChart ?? onSaved)(entries);
      } else {
        onSaved(await changeSavedList(SAVED_REPORTS, { put: { id, name, kind: key, rootId: null, options: defaultOptions(new Date().getFullYear()) } }));
      }
      setMessage(`Saved “${name}” as a local ${chart ? "chart" : "report"}. Open it to choose the primary person and options.`);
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
          const kind = recognised.kind === "report" ? reportKind(recognised.key) : recognised.kind === "chart" ? chartKind(designerKey(recognised.key)) : undefined;
          const chart = recognised.kind === "chart";
          const label = kind?.label ?? null;
          const lines = mappingLines(publication, label);
          return (
            <li key={publication.ordinal}>
              <strong>{(publication.name ?? "").trim() || "(unnamed publication)"}</strong> <span className="muted">{publication.type}</span>
              <p>{label ? `Maps to: ${label}` : `Not mapped: ${recognised.kind === "none" ? recognised.reason : "This kind of publication cannot be made here yet."}`}</p>
              {lines.mapped.length > 0 && <p className="hint">Mapped: {lines.mapped.join("; ")}</p>}
              <p className="hint">Not mapped: {lines.unmapped.join("; ")}</p>
              {kind && (
                <button type="button" onClick={() => save(publication, kind.key, kind.label, chart)}>
                  {chart ? "Save as local chart" : "Save as local report"}
                </button>
              )}
            </li>
          );
        })}
      </ul>
    </section>
  );
}
