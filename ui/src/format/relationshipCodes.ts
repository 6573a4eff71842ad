// The codes of couples and parent links with the words the interface shows for them, shared by
// the people dialogs and the filter criteria.
export const COUPLE_TYPES: readonly [string, string][] = [
  ["spouse", "Spouse"],
  ["partner", "Partner"],
  ["friend", "Friend"],
  ["single", "Single"],
  ["private", "Private"],
  ["other", "Other"],
  ["unknown", "Unknown"],
];

export const COUPLE_STATUSES: readonly [string, string][] = [
  ["ongoing", "Ongoing"],
  ["divorced", "Divorced"],
  ["separated", "Separated"],
  ["annulled", "Annulled"],
  ["deceased", "Deceased"],
  ["none", "None"],
  ["private", "Private"],
  ["other", "Other"],
  ["unknown", "Unknown"],
];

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
