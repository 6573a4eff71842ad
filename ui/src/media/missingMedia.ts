// The rows of "Find missing media": which proposals the user accepted, and the file chosen for
// those that had several. No row starts accepted, a verified one neither.
import type { RepairProposal, RepairStatus } from "./mediaModel";

export interface RepairRow {
  proposal: RepairProposal;
  accepted: boolean;
}

export const STATUS_TEXT: Readonly<Record<RepairStatus, string>> = {
  verified: "Same contents as the original (SHA-256 checked).",
  unverified: "Matched by file name only; the original's contents were not recorded, so they cannot be checked.",
  mismatch: "A file with this name is here, but its contents differ from the original. Choose it only if you are sure.",
  ambiguous: "Several missing items or files share this name. Choose the right file.",
  missing: "No matching file in this folder.",
};

export function repairRows(proposals: readonly RepairProposal[]): RepairRow[] {
  return proposals.map((proposal) => ({ proposal, accepted: false }));
}

export function offersChoice(proposal: RepairProposal): boolean {
  return (proposal.status === "ambiguous" || proposal.status === "mismatch") && proposal.candidates.length > 0;
}

export function canAccept(row: RepairRow): boolean {
  return row.proposal.source_path !== null;
}

export function setAccepted(rows: readonly RepairRow[], index: number, accepted: boolean): RepairRow[] {
  return rows.map((row, at) => (at === index && canAccept(row) ? { ...row, accepted } : row));
}

// A candidate picked (or "Choose a file…", null) for a row that offers a choice.
export function chooseFile(rows: readonly RepairRow[], index: number, path: string | null): RepairRow[] {
  return rows.map((row, at) =>
    at === index ? { proposal: { ...row.proposal, source_path: path, chosen: path !== null }, accepted: path !== null } : row,
  );
}

export function acceptedProposals(rows: readonly RepairRow[]): RepairProposal[] {
  return rows.filter((row) => row.accepted && canAccept(row)).map((row) => row.proposal);
}
