// "Find missing media": matches the missing files by name in a chosen folder and relinks the
// rows the user accepted.
import { useState } from "react";
import { invoke, useCommandAction } from "../backend/bridge";
import { DialogFrame } from "../controls/DialogFrame";
import { Field } from "../controls/Field";
import { Notice } from "../controls/Notice";
import type { RepairProposal } from "./mediaModel";
import { acceptedProposals, canAccept, chooseFile, offersChoice, repairRows, setAccepted, STATUS_TEXT, type RepairRow } from "./missingMedia";

function Replacement({ row, onChoose }: { row: RepairRow; onChoose: (path: string | null) => void }) {
  const { proposal } = row;
  if (!offersChoice(proposal)) return <span>{proposal.source_path ?? "No matching file in this folder"}</span>;
  return (
    <select aria-label={`Replacement for ${proposal.expected_path}`} value={proposal.source_path ?? ""} onChange={(event) => onChoose(event.currentTarget.value || null)}>
      <option value="">Choose a file…</option>
      {proposal.candidates.map((candidate) => (
        <option key={candidate} value={candidate}>
          {candidate}
        </option>
      ))}
    </select>
  );
}

export function MissingMediaDialog({ onClose, onRelinked }: { onClose: () => void; onRelinked: () => void }) {
  const [folder, setFolder] = useState("");
  const [rows, setRows] = useState<RepairRow[] | null>(null);
  const action = useCommandAction();
  const preview = async () => {
    const proposals = await action.run(() => invoke<RepairProposal[]>("media_repair_preview", { folder }));
    if (proposals) setRows(repairRows(proposals));
  };
  const relink = async () => {
    const accepted = acceptedProposals(rows ?? []);
    const done = await action.run(() => invoke("media_repair_batch", { rows: accepted }).then(() => true));
    if (!done) return;
    onRelinked();
    onClose();
  };
  const accepted = acceptedProposals(rows ?? []).length;
  return (
    <DialogFrame title="Find missing media" onClose={onClose} size="wide" className="media-missing">
      <p className="hint">
        Choose the folder containing the moved files. Matching uses the original file name in that folder, ignoring upper and lower case. When the original's contents were recorded, each
        match is checked against them. Review and accept each replacement; usage links and attachment IDs are retained.
      </p>
      <form
        className="media-missing-folder"
        onSubmit={(event) => {
          event.preventDefault();
          if (!action.busy && folder.trim() !== "") void preview();
        }}
      >
        <Field label="Replacement folder">
          <input
            type="text"
            value={folder}
            data-autofocus
            onChange={(event) => {
              setFolder(event.currentTarget.value);
              setRows(null);
            }}
          />
        </Field>
        <button type="submit" disabled={action.busy || folder.trim() === ""}>
          Preview path repairs
        </button>
      </form>
      <Notice error={action.error} onDismiss={action.clearError} />
      {rows !== null &&
        (rows.length === 0 ? (
          <p className="hint">No missing files.</p>
        ) : (
          <table className="media-missing-table">
            <thead>
              <tr>
                <th>Accept</th>
                <th>Missing path</th>
                <th>Replacement</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((row, index) => (
                <tr key={row.proposal.id}>
                  <td>
                    <input
                      type="checkbox"
                      aria-label={`Accept ${row.proposal.expected_path}`}
                      checked={row.accepted}
                      disabled={!canAccept(row)}
                      onChange={(event) => setRows(setAccepted(rows, index, event.currentTarget.checked))}
                    />
                  </td>
                  <td>{row.proposal.expected_path}</td>
                  <td>
                    <Replacement row={row} onChoose={(path) => setRows(chooseFile(rows, index, path))} />
                    <small className="hint">{STATUS_TEXT[row.proposal.status]}</small>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        ))}
      <div className="dialog-actions">
        <button type="button" onClick={onClose}>
          Cancel
        </button>
        <button type="button" className="primary" disabled={action.busy || accepted === 0} onClick={() => void relink()}>
          Copy and relink accepted files
        </button>
      </div>
    </DialogFrame>
  );
}
