// A name typed into the quick editor as one line, read against the person's current name, and
// put in place of the preferred name.
import type { Identity } from "../records/IdentityForm";

export interface TypedName {
  given: string;
  surname: string;
}

// The given names and surname a typed line means, or null for a blank or unchanged line, which
// leaves the name as it was. "Anna Maria /Berg/" names the surname between the slashes; without
// slashes, a line that keeps the current surname at its end, or the current given name at its
// start, changes only the other part.
export function readTypedName(typed: string, current: TypedName): TypedName | null {
  const text = typed.trim().replace(/\s+/g, " ");
  if (text === "" || text === [current.given, current.surname].filter(Boolean).join(" ")) return null;
  const slashed = /^([^/]*)\/([^/]*)\/$/.exec(text);
  if (slashed) return { given: slashed[1].trim(), surname: slashed[2].trim() };
  const { given, surname } = current;
  if (surname && text === surname) return { given: "", surname };
  if (surname && text.endsWith(` ${surname}`)) return { given: text.slice(0, -surname.length - 1), surname };
  if (given && text.startsWith(`${given} `)) return { given, surname: text.slice(given.length + 1) };
  const words = text.split(" ");
  if (words.length === 1) return { given: text, surname: "" };
  return { given: words.slice(0, -1).join(" "), surname: words.at(-1)! };
}

const orNull = (text: string) => (text === "" ? null : text);

// The identity with the typed name as its preferred one: the preferred name changed in place
// (its prefix, suffix and nickname kept), or a new preferred primary name; with none preferred
// before, the first becomes preferred.
export function withTypedName(identity: Identity, typed: TypedName): Identity {
  const given = orNull(typed.given);
  const surname = orNull(typed.surname);
  if (identity.names.length === 0) return { ...identity, names: [{ kind: "primary", given, surname, prefix: null, suffix: null, nickname: null, preferred: true }] };
  const at = Math.max(0, identity.names.findIndex((name) => name.preferred));
  return { ...identity, names: identity.names.map((name, index) => (index === at ? { ...name, given, surname, preferred: true } : name)) };
}
