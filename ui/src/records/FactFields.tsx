// The date, place and description of one fact, each saved as it is committed. Commits run one
// after the other; typing never waits for them.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { failureText, invoke } from "../backend/bridge";
import { Notice } from "../controls/Notice";
import { useModernLook } from "../controls/look";
import { displayDate } from "../format/dateDisplay";
import { getPreference } from "../prefs/settingsStore";
import { CheckDateDialog, type DateQuestion } from "./CheckDateDialog";
import { DateField } from "./DateField";
import { dateWarnings, warningLimits } from "./dateWarnings";
import { factName, personDisplayName, storedDateText, type Fact, type LinkTarget, type PersonRecord, type RelativeSummary } from "./model";
import { PlaceField } from "./PlaceField";
import { cellKeys } from "./cellKeys";
import { SuggestionList, useSuggestions } from "./suggestions";

export interface FactTexts {
  date: string;
  place: string;
  description: string;
}

type FieldName = keyof FactTexts;
const EMPTY: FactTexts = { date: "", place: "", description: "" };

export function storedTexts(fact: Fact | null): FactTexts {
  if (!fact) return EMPTY;
  return { date: displayDate(storedDateText(fact)), place: fact.place ?? "", description: fact.description ?? "" };
}

const trimmedTexts = (texts: FactTexts): FactTexts => ({
  date: texts.date.trim(),
  place: texts.place.trim(),
  description: texts.description.trim(),
});
const sameTexts = (a: FactTexts, b: FactTexts) => a.date === b.date && a.place === b.place && a.description === b.description;
const orNull = (text: string) => (text === "" ? null : text);

export interface FactFieldsProps {
  fact: Fact | null;
  owner: LinkTarget;
  tag: string;
  onChange?: (factId: number | null) => void;
  deleteWhenEmpty?: boolean;
  preferNew?: boolean;
  // The person the date warnings look at, with the spouse of a couple fact.
  person?: PersonRecord | null;
  spouse?: RelativeSummary | null;
  disabled?: boolean;
}

interface DeathSaved {
  id: number;
  relationships?: unknown[];
}

function deceasedNotice(count: number, person: PersonRecord | null | undefined): string {
  const who = person ? personDisplayName(person) : "this person";
  const couples = count === 1 ? "One relationship" : `${count} relationships`;
  return `${couples} of ${who} ${count === 1 ? "is" : "are"} now marked Deceased (Tools → Options → General).`;
}

export function FactFields({ fact, owner, tag, onChange, deleteWhenEmpty, preferNew, person, spouse, disabled }: FactFieldsProps) {
  const modern = useModernLook();
  const [texts, setTextsState] = useState<FactTexts>(() => storedTexts(fact));
  const current = useRef(texts);
  // What each field last committed: a commit saves these, so that what another field holds
  // unchecked (a date the check refused, a place still being typed) is never saved with it.
  const committed = useRef(texts);
  const saved = useRef(trimmedTexts(storedTexts(fact)));
  const factId = useRef<number | null>(fact?.id ?? null);
  const editing = useRef<FieldName | null>(null);
  const queue = useRef<Promise<void>>(Promise.resolve());
  const alive = useRef(true);
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [question, setQuestion] = useState<(DateQuestion & { answer: (save: boolean) => void }) | null>(null);
  const latest = useRef({ fact, owner, tag, onChange, deleteWhenEmpty, preferNew, person, spouse });
  latest.current = { fact, owner, tag, onChange, deleteWhenEmpty, preferNew, person, spouse };

  const setTexts = (next: FactTexts) => {
    current.current = next;
    setTextsState(next);
  };
  const setText = (field: FieldName, text: string) => setTexts({ ...current.current, [field]: text });

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  // The stored fact changed: the fields not being edited follow it.
  const stored = storedTexts(fact);
  const storedKey = `${fact?.id ?? ""}\n${stored.date}\n${stored.place}\n${stored.description}`;
  useEffect(() => {
    factId.current = fact?.id ?? null;
    saved.current = trimmedTexts(stored);
    const next = { ...current.current };
    for (const field of ["date", "place", "description"] as FieldName[]) {
      if (editing.current === field) continue;
      next[field] = stored[field];
      committed.current = { ...committed.current, [field]: stored[field] };
    }
    setTexts(next);
    // The key stands for the stored texts.
  }, [storedKey]);

  const ask = (found: DateQuestion) =>
    new Promise<boolean>((resolve) => {
      setQuestion({
        ...found,
        answer: (save) => {
          setQuestion(null);
          resolve(save);
        },
      });
    });

  const run = async () => {
    const now = trimmedTexts(committed.current);
    const before = saved.current;
    const id = factId.current;
    const { owner: givenOwner, tag: givenTag, person: who, spouse: partner } = latest.current;
    const shown = latest.current.fact;
    if (sameTexts(now, before) || (id === null && sameTexts(now, EMPTY))) return;
    if (now.date !== before.date && now.date !== "" && who) {
      const warnings = dateWarnings({
        tag: shown?.tag ?? givenTag,
        factId: id,
        dateText: now.date,
        person: who,
        spouse: partner,
        limits: warningLimits(),
        currentYear: new Date().getFullYear(),
      });
      if (warnings.length > 0) {
        const couple = (shown?.tag ?? givenTag) === "MARR" && partner?.display_name ? ` and ${partner.display_name}` : "";
        const heading = `${personDisplayName(who)}${couple} — ${factName(shown ?? { tag: givenTag })}: ${now.date}`;
        const save = await ask({ heading, warnings });
        if (!alive.current) return;
        if (!save) {
          committed.current = { ...committed.current, date: before.date };
          setTexts({ ...current.current, date: before.date });
          return;
        }
      }
    }
    try {
      if (id !== null && sameTexts(now, EMPTY) && latest.current.deleteWhenEmpty) {
        await invoke("delete_fact", { id });
        factId.current = null;
      } else {
        const input = {
          owner: shown?.owner ?? givenOwner,
          tag: shown?.tag ?? givenTag,
          date_text: orNull(now.date),
          place: orNull(now.place),
          description: orNull(now.description),
          status: shown?.status ?? null,
          preferred: id === null ? Boolean(latest.current.preferNew) : Boolean(shown?.preferred),
          private: Boolean(shown?.private),
        };
        const preserveDate = now.date === before.date;
        if (input.tag === "DEAT" && input.owner.kind === "person" && getPreference("general.relationshipDeceased")) {
          const reply = await invoke<DeathSaved>("save_death_fact", { id, input, preserveDate });
          factId.current = reply.id;
          const count = reply.relationships?.length ?? 0;
          if (alive.current && count > 0 && getPreference("warnings.infoAlerts")) setNotice(deceasedNotice(count, who));
        } else if (id !== null) {
          await invoke("update_fact", { id, input, preserveDate });
        } else {
          factId.current = await invoke<number>("add_fact", { input });
        }
      }
      saved.current = now;
      if (!alive.current) return;
      setError(null);
      latest.current.onChange?.(factId.current);
    } catch (failure) {
      if (alive.current) setError(failureText(failure));
    }
  };

  const commit = () => {
    queue.current = queue.current.then(run, run);
  };

  const fieldProps = (field: FieldName) => ({
    value: texts[field],
    onChange: (text: string) => setText(field, text),
    // A check answers late: by then the focus may be in another field, which stays marked, and
    // the field may show newer typing, which stays too (the field shows what it checked itself).
    onCommit: (text: string) => {
      if (editing.current === field) editing.current = null;
      committed.current = { ...committed.current, [field]: text };
      commit();
    },
    onCancel: () => {
      if (editing.current === field) editing.current = null;
      committed.current = { ...committed.current, [field]: saved.current[field] };
      setText(field, saved.current[field]);
    },
    disabled,
  });

  const name = factName(fact ?? { tag });
  const caption = (text: string) => (modern ? text : `${text}:`);
  return (
    <div className="fact-fields" onFocus={(event) => (editing.current = fieldOf(event.target))}>
      <div className="fact-field" data-field="date">
        <span className="fact-field-caption">{caption("Date")}</span>
        <DateField label={`${name} date`} {...fieldProps("date")} />
      </div>
      <div className="fact-field" data-field="place">
        <span className="fact-field-caption">{caption("Place")}</span>
        <PlaceField label={`${name} place`} quiet {...fieldProps("place")} />
      </div>
      <div className="fact-field" data-field="description">
        <span className="fact-field-caption">{caption("Description")}</span>
        <DescriptionField label={`${name} description`} tag={fact?.tag ?? tag} {...fieldProps("description")} />
      </div>
      <Notice error={error} onDismiss={() => setError(null)} />
      {notice && (
        <p className="hint" role="status">
          {notice}{" "}
          <button type="button" className="link-button" onClick={() => setNotice(null)}>
            Dismiss
          </button>
        </p>
      )}
      {question && <CheckDateDialog question={question} onAnswer={question.answer} />}
    </div>
  );
}

function fieldOf(target: EventTarget): FieldName | null {
  const holder = (target as HTMLElement).closest?.("[data-field]");
  return (holder?.getAttribute("data-field") as FieldName | undefined) ?? null;
}

function DescriptionField({
  label,
  tag,
  value,
  onChange,
  onCommit,
  onCancel,
  disabled,
}: {
  label: string;
  tag: string;
  value: string;
  onChange: (text: string) => void;
  onCommit: (text: string) => void;
  onCancel: () => void;
  disabled?: boolean;
}) {
  const suggestions = useSuggestions<string>((text) => {
    const prefix = text.trim();
    if (prefix === "" || !getPreference("general.fastfields.description")) return null;
    return invoke<string[]>("fastfield_values", { field: "description", prefix, tag, limit: 12 }).then((values) =>
      (values ?? []).filter((candidate) => candidate !== prefix),
    );
  });
  // The field shows what it commits.
  const take = (text: string) => {
    if (text !== value) onChange(text);
    onCommit(text);
  };
  const pick = (text: string) => {
    suggestions.close();
    take(text);
  };
  const cell = cellKeys(() => {
    suggestions.close();
    onCancel();
  });
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (!suggestions.onKey(event, pick)) cell(event);
  };
  return (
    <div className="entry-field description-field">
      <input
        type="text"
        role="combobox"
        aria-label={label}
        aria-autocomplete="list"
        aria-expanded={suggestions.open}
        value={value}
        disabled={disabled}
        onChange={(event) => {
          onChange(event.currentTarget.value);
          suggestions.schedule(event.currentTarget.value);
        }}
        onBlur={(event) => {
          suggestions.close();
          take(event.currentTarget.value.trim());
        }}
        onKeyDown={onKeyDown}
      />
      <SuggestionList state={suggestions} label="Description suggestions" render={(text) => text} onPick={pick} />
    </div>
  );
}
