// Links a citation to a person, one of their facts or one of their couples, found through a
// person search; the records the citation already supports cannot be chosen again.
import { useEffect, useState } from "react";
import { invoke, useCommandAction, useCommandQuery } from "../backend/bridge";
import type { PersonSummary } from "../backend/records";
import type { LinkTarget } from "../citations/model";
import { DialogFrame } from "../controls/DialogFrame";
import { Notice } from "../controls/Notice";
import { useModernLook } from "../controls/look";
import { factText, type UsageRow } from "./workspaceRules";

export const SEARCH_PAUSE_MS = 160;

interface PersonFacts {
  id: number;
  facts?: { id: number; tag: string; name?: string | null; date?: { display?: string | null } | null; place?: string | null }[];
  spouses?: { relationship_id: number; person: { id: number; display_name?: string } }[];
}

export interface LinkToFactDialogProps {
  citationId: number;
  usage: readonly UsageRow[];
  onClose: () => void;
  onLinked: () => void;
}

interface Choice {
  target: LinkTarget;
  label: string;
}

export const personLine = (person: PersonSummary) => `${person.display_name.trim() || "(unnamed)"}${person.birth ? ` — b. ${person.birth}` : ""}`;

export function targetChoices(person: PersonFacts): Choice[] {
  return [
    { target: { kind: "person", id: person.id }, label: "Name" },
    ...(person.facts ?? []).map((fact) => ({
      target: { kind: "fact", id: fact.id },
      label: factText(fact.name?.trim() || fact.tag, fact.date?.display, fact.place),
    })),
    ...(person.spouses ?? []).map((couple) => ({
      target: { kind: "relationship", id: couple.relationship_id },
      label: `Relationship with ${couple.person.display_name?.trim() || "(unnamed)"}`,
    })),
  ];
}

const sameTarget = (a: LinkTarget, b: LinkTarget) => a.kind === b.kind && a.id === b.id;

export function LinkToFactDialog({ citationId, usage, onClose, onLinked }: LinkToFactDialogProps) {
  const modern = useModernLook();
  const [typed, setTyped] = useState("");
  const [query, setQuery] = useState<string | null>(null);
  const [personId, setPersonId] = useState<number | null>(null);
  const [chosen, setChosen] = useState<LinkTarget | null>(null);
  const action = useCommandAction();
  useEffect(() => {
    const timer = setTimeout(() => setQuery(typed.trim()), SEARCH_PAUSE_MS);
    return () => clearTimeout(timer);
  }, [typed]);
  const people = useCommandQuery<PersonSummary[]>("list_persons", { query: query ?? "", limit: 200, offset: 0, sort: "family" }, 0, query !== null && query !== "");
  const person = useCommandQuery<PersonFacts>("get_person", { id: personId }, 0, personId !== null);
  const linked = (target: LinkTarget) => usage.some((row) => sameTarget({ kind: row.kind, id: row.id }, target));

  const link = async () => {
    if (!chosen) return;
    const done = await action.run(() => invoke("link_citation", { id: citationId, target: chosen, certainty: 0 }).then(() => true));
    if (done) onLinked();
  };

  return (
    <DialogFrame
      title="Link Source Citation"
      onClose={onClose}
      size="wide"
      className="link-fact-dialog"
      footer={
        <>
          <button type="button" onClick={onClose}>
            Cancel
          </button>
          <button type="button" className={modern ? "m-button primary" : undefined} disabled={chosen === null || action.busy} onClick={() => void link()}>
            OK
          </button>
        </>
      }
    >
      <label className="field">
        <span className="field-label">Find a person</span>
        <input type="search" data-autofocus value={typed} onChange={(event) => setTyped(event.target.value)} />
      </label>
      <div className="link-fact-lists">
        <ul className="link-fact-people" aria-label="People">
          {(people.data ?? []).map((item) => (
            <li key={item.id}>
              <button
                type="button"
                aria-pressed={item.id === personId}
                onClick={() => {
                  setPersonId(item.id);
                  setChosen(null);
                }}
              >
                {personLine(item)}
              </button>
            </li>
          ))}
        </ul>
        {person.data && personId !== null ? (
          <ul className="link-fact-targets" aria-label="Facts">
            {targetChoices(person.data).map((choice) => (
              <li key={`${choice.target.kind}:${choice.target.id}`}>
                <button
                  type="button"
                  disabled={linked(choice.target)}
                  aria-pressed={chosen !== null && sameTarget(chosen, choice.target)}
                  onClick={() => setChosen(choice.target)}
                  onDoubleClick={() => void link()}
                >
                  {choice.label}
                </button>
              </li>
            ))}
          </ul>
        ) : (
          <p className="hint">Select a person to see their facts.</p>
        )}
      </div>
      <Notice error={people.error ?? person.error ?? action.error} />
    </DialogFrame>
  );
}
