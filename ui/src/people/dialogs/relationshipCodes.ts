// The kinds of parent link as the dialogs name them (couples' types and statuses are the Edit
// Relationship dialog's).
export { COUPLE_STATUSES, COUPLE_TYPES } from "../EditRecordDialog";

export const CHILD_NATURES: readonly [string, string][] = [
  ["birth", "Biological"],
  ["adopted", "Adopted"],
  ["step", "Step"],
  ["foster", "Foster"],
  ["related", "Related"],
  ["guardian", "Guardian"],
  ["sealed", "Sealed"],
  ["private", "Private"],
  ["unknown", "Unknown"],
];

export function codeLabel(codes: readonly [string, string][], code: string | null | undefined): string {
  return codes.find(([each]) => each === code)?.[1] ?? code ?? "";
}
