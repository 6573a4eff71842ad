// The people chosen for an export of selected individuals, each by name with Remove, and a
// search that adds more (Enter takes the first match).
import { useEffect, useState } from "react";
import { invoke } from "../backend/bridge";
import type { PersonSummary } from "../backend/records";

export function PeoplePicker({ ids, onChange }: { ids: number[]; onChange: (ids: number[]) => void }) {
  const [names, setNames] = useState<Map<number, string>>(new Map());
  const [query, setQuery] = useState("");
  const [found, setFound] = useState<PersonSummary[]>([]);
  const idsText = ids.join(",");
  useEffect(() => {
    if (ids.length === 0) return;
    let current = true;
    invoke<PersonSummary[]>("list_persons", { query: "", ids }).then(
      (people) => current && setNames(new Map(people.map((person) => [person.id, person.display_name]))),
      () => {},
    );
    return () => {
      current = false;
    };
    // The names are asked for once per list of ids.
  }, [idsText]);
  useEffect(() => {
    const text = query.trim();
    if (text === "") {
      setFound([]);
      return;
    }
    let current = true;
    invoke<PersonSummary[]>("list_persons", { query: text, limit: 8 }).then(
      (people) => current && setFound(people),
      () => current && setFound([]),
    );
    return () => {
      current = false;
    };
  }, [query]);
  const add = (person: PersonSummary) => {
    if (!ids.includes(person.id)) onChange([...ids, person.id]);
    setQuery("");
  };
  return (
    <div className="export-people">
      <ul aria-label="People to export">
        {ids.map((id) => (
          <li key={id}>
            {names.get(id) ?? `#${id}`}{" "}
            <button type="button" aria-label={`Remove ${names.get(id) ?? id}`} onClick={() => onChange(ids.filter((other) => other !== id))}>
              Remove
            </button>
          </li>
        ))}
      </ul>
      <label className="field">
        <span className="field-label">Add a person</span>
        <input
          type="search"
          value={query}
          onChange={(event) => setQuery(event.target.value)}
          onKeyDown={(event) => {
            if (event.key !== "Enter") return;
            event.preventDefault();
            if (found[0]) add(found[0]);
          }}
        />
      </label>
      {found.length > 0 && (
        <ul aria-label="Matching people">
          {found.map((person) => (
            <li key={person.id}>
              <button type="button" onClick={() => add(person)}>
                {person.display_name}
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
