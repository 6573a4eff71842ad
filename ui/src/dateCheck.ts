// The date check of the first page: what the back end's `date_check` answers and how it reads.
import { invoke } from "./bridge";

export interface DateCheck {
  normalized: string | null;
  error: string | null;
  notes: string[];
}

export function checkDate(text: string, monthFirst = false): Promise<DateCheck> {
  return invoke<DateCheck>("date_check", { text, monthFirst });
}

// One line for the user: the stored form, the reason for a refusal, or that nothing was entered.
export function describeCheck(check: DateCheck): string {
  if (check.error !== null) return check.error;
  if (check.normalized === null) return "No date entered.";
  return check.notes.length > 0
    ? `${check.normalized} (${check.notes.join(" ")})`
    : check.normalized;
}
