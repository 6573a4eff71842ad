// The age the quick editor shows: at death when both years are known, else today's age while
// that is a plausible one for the living.
import { lifeYear, type PersonRecord } from "../records/model";

export const LIVING_AGE_LIMIT = 100;

export function personAge(person: PersonRecord, thisYear: number): number | null {
  const born = lifeYear(person, "BIRT");
  if (born === undefined) return null;
  const died = lifeYear(person, "DEAT");
  if (died !== undefined) return died - born;
  const age = thisYear - born;
  return age <= LIVING_AGE_LIMIT ? age : null;
}
