// The kinds of couples and parent links as the dialogs name them.
export { CHILD_NATURES, COUPLE_STATUSES, COUPLE_TYPES } from "../../format/relationshipCodes";

export function codeLabel(codes: readonly [string, string][], code: string | null | undefined): string {
  return codes.find(([each]) => each === code)?.[1] ?? code ?? "";
}
