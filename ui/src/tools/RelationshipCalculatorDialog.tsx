// The relationship calculator: two people chosen by a search each, and how the second is
// related to the first, with the path between them.
import { useEffect, useState } from "react";
import { invoke, useCommandQuery } from "../backend/bridge";
import type { PersonSummary } from "../backend/records";
import { DialogFrame } from "../controls/DialogFrame";
import { Notice } from "../controls/Notice";
import { personLine } from "../sources/LinkToFactDialog";
import { PersonLinks } from "./PersonLinks";
import { commonAncestorsLine, furtherLines, relationshipHeadline, type RelationshipReport } from "./relationship";
import { useSettledValue } from "./settledValue";
import "./tools.css";

export interface RelationshipCalculatorDialogProps {
  firstPersonId: number | null;
  onClose: () => void;
  onPerson: (id: number) => void;
}

export function RelationshipCalculatorDialog({ firstPersonId, onClose, onPerson }: RelationshipCalculatorDialogProps) {
  const [first, setFirst] = useState<PersonSummary | null>(null);
  const [second, setSecond] = useState<PersonSummary | null>(null);
  useEffect(() => {
    if (firstPersonId === null) return;
    let current = true;
    invoke<PersonSummary[]>("list_persons", { query: "", ids: [firstPersonId] }).then(
      ([person]) => current && person && setFirst((chosen) => chosen ?? person),
      () => {},
    );
    return () => {
      current = false;
    };
  }, [firstPersonId]);
  const open = (id: number) => {
    onClose();
    onPerson(id);
  };
  const swap = () => {
    setFirst(second);
    setSecond(first);
  };
  return (
    <DialogFrame
      title="Relationship Calculator"
      onClose={onClose}
      size="wide"
      footer={
        <>
          <button type="button" disabled={!first && !second} onClick={swap}>
            Swap
          </button>
          <button type="button" onClick={onClose}>
            Close
          </button>
        </>
      }
    >
      <div className="relationship-pickers">
        <PersonPicker label="First person" chosen={first} onChoose={setFirst} />
        <PersonPicker label="Second person" chosen={second} onChoose={setSecond} />
      </div>
      {first && second ? <Relationship first={first.id} second={second.id} onPerson={open} /> : <p className="hint">Select two people to see how the second is related to the first.</p>}
    </DialogFrame>
  );
}

function PersonPicker({ label, chosen, onChoose }: { label: string; chosen: PersonSummary | null; onChoose: (person: PersonSummary) => void }) {
  const [text, setText] = useState("");
  const query = useSettledValue(text);
  const found = useCommandQuery<PersonSummary[]>("list_persons", { query, limit: 200, offset: 0, sort: "family" });
  const people = found.data ?? [];
  // The chosen person stays in the list while a search leaves them out.
  const rows = chosen && !people.some((person) => person.id === chosen.id) ? [chosen, ...people] : people;
  return (
    <fieldset className="tool-form relationship-picker">
      <legend>{label}</legend>
      <input type="search" aria-label={`Search ${label.toLowerCase()}`} placeholder="Search names" value={text} onChange={(event) => setText(event.currentTarget.value)} />
      <select
        size={6}
        aria-label={label}
        value={chosen ? String(chosen.id) : ""}
        onChange={(event) => {
          const person = rows.find((row) => String(row.id) === event.currentTarget.value);
          if (person) onChoose(person);
        }}
      >
        {rows.map((person) => (
          <option key={person.id} value={person.id}>
            {personLine(person)}
          </option>
        ))}
      </select>
      <Notice error={found.error} />
    </fieldset>
  );
}

function Relationship({ first, second, onPerson }: { first: number; second: number; onPerson: (id: number) => void }) {
  const { data, error, loading } = useCommandQuery<RelationshipReport>("tools_relationship", { first, second });
  if (error) return <Notice error={error} />;
  if (loading || !data) return <p className="muted">Calculating…</p>;
  const [finding] = data.relationships;
  const further = furtherLines(data);
  const ancestors = finding && finding.kind !== "self" ? commonAncestorsLine(finding) : null;
  return (
    <div className="relationship-outcome" role="status">
      <p className="tool-result">
        <strong>{relationshipHeadline(data)}</strong>
      </p>
      {ancestors && <p className="tool-result">{ancestors}</p>}
      {finding && finding.kind !== "self" && <PersonLinks people={finding.path} ordered className="relationship-path" onPerson={onPerson} />}
      {further.length > 0 && (
        <>
          <p className="tool-result">Also related as:</p>
          <ul className="tool-list">
            {further.map((line) => (
              <li key={line}>{line}</li>
            ))}
          </ul>
        </>
      )}
    </div>
  );
}
