// The Migration workspace: a GEDCOM file (or a ZIP archive holding one) recognised, previewed
// and imported into a new, separate tree, which then opens in this window. The source is only
// read; the import refuses a file that changed since its preview.
import { useRef, useState } from "react";
import { invoke, sourceFormatLabel, useCommandAction } from "../backend/bridge";
import { useModernLook } from "../controls/look";
import { Notice } from "../controls/Notice";
import { downloadText } from "../controls/pageDownload";
import { PathField } from "../controls/PathField";
import { formatCount } from "../format/counts";
import { useDefaultTreePath } from "./defaultTreePath";
import { GedcomDropZone } from "./GedcomDropZone";
import {
  CLASSIC_STEPS,
  COUNT_KEYS,
  currentStep,
  methodAndCrc,
  MODERN_STEPS,
  recordsSentence,
  REPORT_NAME,
  reportText,
  treeNameOf,
  type ArchiveInfo,
  type MigrationPreview,
  type MigrationResult,
} from "./migration";
import "./gedcom.css";

export interface MigrationWorkspaceProps {
  onOpened: () => void;
}

const WORKING = "Working… Large files may take a moment. Keep this window open.";

function Steps({ labels, current }: { labels: readonly string[]; current: number }) {
  return (
    <ol className="migration-steps">
      {labels.map((label, index) => (
        <li key={label} className={index === current ? "is-current" : index < current ? "is-done" : undefined} aria-current={index === current ? "step" : undefined}>
          {label}
        </li>
      ))}
    </ol>
  );
}

function ArchiveListing({ archive }: { archive: ArchiveInfo }) {
  return (
    <details className="migration-archive">
      <summary>Archive entries ({formatCount(archive.entry_count)})</summary>
      <table>
        <thead>
          <tr>
            <th>Entry</th>
            <th>Uncompressed bytes</th>
            <th>Method / CRC</th>
          </tr>
        </thead>
        <tbody>
          {archive.entries.map((entry, index) => (
            <tr key={`${index}:${entry.name}`}>
              <td>{entry.name}</td>
              <td>{formatCount(entry.uncompressed_size)}</td>
              <td>{methodAndCrc(entry)}</td>
            </tr>
          ))}
        </tbody>
      </table>
      {archive.notes.map((note) => (
        <p key={note} className="hint">
          {note}
        </p>
      ))}
    </details>
  );
}

function ClassicCounts({ preview, result }: { preview: MigrationPreview; result: MigrationResult | null }) {
  const counts = result?.report.import ?? preview.records;
  return (
    <>
      <span className={preview.readable ? "badge badge-success" : "badge badge-warning"}>
        {preview.readable ? "Readable records" : "Records unavailable"}
      </span>
      {counts ? (
        <table className="migration-counts">
          <thead>
            <tr>
              <th>{result ? "Imported records" : "Parsed preview"}</th>
              <th>Count</th>
            </tr>
          </thead>
          <tbody>
            {COUNT_KEYS.map((key) => (
              <tr key={key}>
                <td>{key}</td>
                <td>{formatCount(counts[key])}</td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : (
        <p className="hint">No record counts are available for this file.</p>
      )}
    </>
  );
}

function PreviewView({ modern, preview, archive, result }: { modern: boolean; preview: MigrationPreview; archive: ArchiveInfo | null; result: MigrationResult | null }) {
  return (
    <section className="migration-preview" aria-label="Preview">
      <dl className="migration-facts">
        <dt>Format</dt>
        <dd>{sourceFormatLabel(preview.source_format)}</dd>
        <dt>File size</dt>
        <dd>{formatCount(preview.file_size)} bytes</dd>
        <dt>SHA-256</dt>
        <dd className="migration-hash">{preview.sha256}</dd>
      </dl>
      {modern ? <p className="migration-records">{recordsSentence(preview, result?.report.import)}</p> : <ClassicCounts preview={preview} result={result} />}
      {preview.warnings.map((warning) => (
        <p key={warning} className="warning" role="note">
          {warning}
        </p>
      ))}
      {preview.recommendations.map((text) => (
        <p key={text} className="hint">
          {text}
        </p>
      ))}
      {archive && <ArchiveListing archive={archive} />}
    </section>
  );
}

function ResultView({ result }: { result: MigrationResult }) {
  const warnings = result.report.import?.errors ?? [];
  return (
    <section className="migration-result" aria-label="Migration complete">
      <h2>Migration complete</h2>
      <p>{result.report.message}</p>
      <p>{result.validation}</p>
      <p>Active document: {result.tree.path}</p>
      {warnings.length > 0 ? (
        <details open>
          <summary>Warnings ({formatCount(warnings.length)})</summary>
          <ul>
            {warnings.map((warning, index) => (
              <li key={index}>{warning}</li>
            ))}
          </ul>
        </details>
      ) : (
        <p className="hint">No import warnings.</p>
      )}
      <button type="button" onClick={() => downloadText(REPORT_NAME, reportText(result))}>
        Save report
      </button>
    </section>
  );
}

export function MigrationWorkspace({ onOpened }: MigrationWorkspaceProps) {
  const modern = useModernLook();
  const [sourcePath, setSourcePath] = useState("");
  const [preview, setPreview] = useState<MigrationPreview | null>(null);
  const [archive, setArchive] = useState<ArchiveInfo | null>(null);
  const [result, setResult] = useState<MigrationResult | null>(null);
  const [destination, setDestination] = useState("");
  const [destinationEdited, setDestinationEdited] = useState(false);
  const action = useCommandAction();
  // Each new source starts a new flow; a reply to an older one is dropped.
  const flow = useRef(0);

  const clearFlow = () => {
    flow.current += 1;
    setPreview(null);
    setArchive(null);
    setResult(null);
  };

  const editSource = (path: string) => {
    setSourcePath(path);
    clearFlow();
  };

  const previewSource = (path: string) => {
    clearFlow();
    const mine = flow.current;
    void action.run(async () => {
      const found = await invoke<MigrationPreview>("migration_preview", { path: path.trim() });
      if (flow.current !== mine) return;
      setPreview(found);
      if (found.source_format.kind !== "archive") return;
      const listing = await invoke<ArchiveInfo>("archive_info", { path: found.source_path });
      if (flow.current === mine) setArchive(listing);
    });
  };

  const dropped = (path: string) => {
    setSourcePath(path);
    previewSource(path);
  };

  // The destination follows the source's name until the user edits it.
  const suggestFor = preview?.readable && !result && !destinationEdited ? treeNameOf(preview.source_path) : null;
  const destinationError = useDefaultTreePath(suggestFor, setDestination);

  const importTree = () => {
    if (!preview) return;
    const mine = flow.current;
    void action.run(async () => {
      const made = await invoke<MigrationResult>("migration_create", {
        path: preview.source_path,
        destPath: destination.trim(),
        expectedSha256: preview.sha256,
      });
      if (flow.current !== mine) return;
      setResult(made);
      onOpened();
    });
  };

  const busy = action.busy;
  const steps = currentStep(sourcePath, preview, result);
  return (
    <div className={modern ? "m-page migration-workspace" : "migration-workspace classic"}>
      <Steps labels={modern ? MODERN_STEPS : CLASSIC_STEPS} current={steps} />
      {modern && (
        <p className="migration-intro">
          Kivora imports GEDCOM 5.5.1 and 7.0. To bring a tree over from Family Tree Maker, export it there as GEDCOM first. The
          source file is only read, never changed; a separate tree is created and validated.
        </p>
      )}
      <GedcomDropZone modern={modern} disabled={busy} onSource={dropped} />
      <form
        className="migration-source"
        onSubmit={(event) => {
          event.preventDefault();
          previewSource(sourcePath);
        }}
      >
        <PathField label="Source file" value={sourcePath} onChange={editSource} kind="migration" />
        <div className="dialog-actions">
          <button type="submit" className={modern ? "m-btn" : undefined} disabled={busy || sourcePath.trim() === ""}>
            Detect format and preview
          </button>
        </div>
      </form>
      {busy && <p className="hint" role="status">{WORKING}</p>}
      <Notice error={action.error} />
      {preview && <PreviewView modern={modern} preview={preview} archive={archive} result={result} />}
      {preview?.readable && !result && (
        <form
          className="migration-import"
          onSubmit={(event) => {
            event.preventDefault();
            importTree();
          }}
        >
          <PathField
            label="New .kvr destination"
            hint={modern ? "Choose a path that does not exist. The default is Documents/Kivora, in a folder for this tree and its copied media, backups and exports." : "Choose a path that does not exist."}
            value={destination}
            onChange={(path) => {
              setDestinationEdited(true);
              setDestination(path);
            }}
            kind="tree"
            save
          />
          {!modern && <p className="hint">The default location is Documents/Kivora, in a folder for this tree and its copied media, backups, and exports.</p>}
          <Notice error={destinationError} />
          <p className="hint">Import creates a separate tree. Readable local media is copied to its media folder; missing files are reported.</p>
          <div className="dialog-actions">
            <button type="submit" className={modern ? "m-btn m-btn--primary" : "primary"} disabled={busy || destination.trim() === ""}>
              Import, validate, and open tree
            </button>
          </div>
        </form>
      )}
      {result && <ResultView result={result} />}
    </div>
  );
}
