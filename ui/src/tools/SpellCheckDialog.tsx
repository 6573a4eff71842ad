// Spell Check over the tree's free texts: the areas and language first, then one suspect word at
// a time, to change, ignore, learn or pass over; the corrections made go to the status line.
import { useEffect, useRef, useState } from "react";
import { failureText, invoke, useCommandAction, useCommandQuery } from "../backend/bridge";
import { DialogFrame } from "../controls/DialogFrame";
import { Notice } from "../controls/Notice";
import { afterChange, correctedText, languageName, SPELL_AREAS, withoutWords, type Misspelling, type SpellArea, type SpellLanguages } from "./spellCheck";
import type { ToolDialogInput } from "./toolDialog";
import "./tools.css";

export type SpellCheckDialogProps = ToolDialogInput;

const SUGGESTION_ROWS = 6;

export function SpellCheckDialog({ onClose, onDone }: SpellCheckDialogProps) {
  const languages = useCommandQuery<SpellLanguages>("spell_languages");
  const [areas, setAreas] = useState<ReadonlySet<SpellArea>>(() => new Set(SPELL_AREAS.map(([area]) => area)));
  const [chosenLanguage, setChosenLanguage] = useState<string | null>(null);
  const language = chosenLanguage ?? languages.data?.current ?? null;
  // None while the areas are being chosen; the findings left once checking.
  const [findings, setFindings] = useState<Misspelling[] | null>(null);
  const ignored = useRef(new Set<string>());
  const [corrections, setCorrections] = useState(0);
  const action = useCommandAction();

  const scan = async (scanLanguage: string | null) => {
    const chosen = SPELL_AREAS.map(([area]) => area).filter((area) => areas.has(area));
    const found = await action.run(() => invoke<Misspelling[]>("spell_check_scan", { areas: chosen, language: scanLanguage }));
    if (found) setFindings(withoutWords(found, ignored.current));
  };
  const chooseLanguage = (next: string) => {
    setChosenLanguage(next);
    if (findings !== null) void scan(next);
  };
  const close = () => {
    if (corrections > 0) onDone(correctedText(corrections));
    onClose();
  };
  const dropWord = (word: string) => {
    ignored.current.add(word);
    setFindings((current) => withoutWords(current ?? [], new Set([word])));
  };
  const learn = async (word: string) => {
    if ((await action.run(async () => (await invoke("spell_learn", { word, language }), true))) === true) dropWord(word);
  };
  const change = async (finding: Misspelling, replacement: string) => {
    if (replacement === "") return;
    if (replacement === finding.word) {
      setFindings((current) => (current ?? []).slice(1));
      return;
    }
    const { field, id, start, end, word } = finding;
    const changed = await action.run(() => invoke<string>("spell_check_change", { field, id, start, end, word, replacement }));
    if (changed === undefined) return;
    setCorrections((count) => count + 1);
    setFindings((current) => afterChange(current ?? [], replacement, changed));
  };

  const finding = findings?.[0];
  const checking = findings !== null;
  return (
    <DialogFrame
      title="Spell Check"
      onClose={close}
      className="spell-check-dialog"
      footer={
        <>
          {checking && (
            <button type="button" onClick={() => setFindings(null)}>
              Back
            </button>
          )}
          <button type="button" onClick={close}>
            Close
          </button>
          {!checking && (
            <button type="button" disabled={areas.size === 0 || action.busy} onClick={() => void scan(language)}>
              Begin Checking…
            </button>
          )}
        </>
      }
    >
      <div className="tool-form">
        <Notice error={languages.error} />
        <Notice error={action.error} onDismiss={action.clearError} />
        {!checking && <AreaChoice areas={areas} onAreas={setAreas} />}
        <label className="field spell-check-language">
          <span className="field-label">Dictionary language</span>
          <select value={language ?? ""} disabled={action.busy} onChange={(event) => chooseLanguage(event.currentTarget.value)}>
            {(languages.data?.languages ?? []).map((identifier) => (
              <option key={identifier} value={identifier}>
                {languageName(identifier)}
              </option>
            ))}
          </select>
        </label>
        {checking &&
          (finding ? (
            <Finding
              key={`${finding.field}:${finding.id}:${finding.start}:${finding.text}`}
              finding={finding}
              language={language}
              busy={action.busy}
              onChange={(replacement) => void change(finding, replacement)}
              onIgnore={() => dropWord(finding.word)}
              onLearn={() => void learn(finding.word)}
              onNext={() => setFindings((current) => (current ?? []).slice(1))}
            />
          ) : (
            <div role="alert" className="spell-check-complete">
              <p>Spell check complete.</p>
              <button type="button" autoFocus onClick={close}>
                OK
              </button>
            </div>
          ))}
      </div>
    </DialogFrame>
  );
}

function AreaChoice({ areas, onAreas }: { areas: ReadonlySet<SpellArea>; onAreas: (next: ReadonlySet<SpellArea>) => void }) {
  const toggle = (area: SpellArea, on: boolean) => {
    const next = new Set(areas);
    if (on) next.add(area);
    else next.delete(area);
    onAreas(next);
  };
  return (
    <fieldset className="tool-row-group">
      <legend>Check for spelling errors in:</legend>
      {SPELL_AREAS.map(([area, label]) => (
        <label key={area} className="check">
          <input type="checkbox" checked={areas.has(area)} onChange={(event) => toggle(area, event.currentTarget.checked)} />
          {label}
        </label>
      ))}
    </fieldset>
  );
}

interface FindingProps {
  finding: Misspelling;
  language: string | null;
  busy: boolean;
  onChange: (replacement: string) => void;
  onIgnore: () => void;
  onLearn: () => void;
  onNext: () => void;
}

// One suspect word: where it is, the text with the word marked, and the checker's suggestions,
// the first of which (else the word) fills the replacement.
function Finding({ finding, language, busy, onChange, onIgnore, onLearn, onNext }: FindingProps) {
  const [suggestions, setSuggestions] = useState<string[]>([]);
  const [replacement, setReplacement] = useState(finding.word);
  const [failure, setFailure] = useState<string | null>(null);
  const { text, start, end, word } = finding;
  useEffect(() => {
    let current = true;
    invoke<string[]>("spell_suggestions", { text, start, end, language })
      .then((found) => {
        if (!current) return;
        setSuggestions(found);
        // A replacement typed while the checker was still thinking is the user's choice.
        if (found.length > 0) setReplacement((typed) => (typed === word ? found[0] : typed));
      })
      .catch((error: unknown) => current && setFailure(failureText(error)));
    return () => {
      current = false;
    };
  }, [text, start, end, word, language]);

  return (
    <form
      className="spell-check-finding"
      onSubmit={(event) => {
        event.preventDefault();
        if (!busy) onChange(replacement);
      }}
    >
      <Notice error={failure} />
      <p className="spell-check-where">{finding.found_in}</p>
      <p className="spell-check-text">
        {text.slice(0, start)}
        <mark>{text.slice(start, end)}</mark>
        {text.slice(end)}
      </p>
      <label className="field">
        <span className="field-label">Replace with</span>
        <input type="text" autoFocus value={replacement} onChange={(event) => setReplacement(event.currentTarget.value)} />
      </label>
      <select
        aria-label="Suggestions"
        size={SUGGESTION_ROWS}
        value={suggestions.includes(replacement) ? replacement : ""}
        onChange={(event) => setReplacement(event.currentTarget.value)}
        onDoubleClick={(event) => event.currentTarget.value && !busy && onChange(event.currentTarget.value)}
      >
        {suggestions.map((word) => (
          <option key={word} value={word}>
            {word}
          </option>
        ))}
      </select>
      <div className="tool-row-group">
        <button type="submit" disabled={busy || replacement === ""}>
          Change
        </button>
        <button type="button" disabled={busy} onClick={onIgnore}>
          Ignore
        </button>
        <button type="button" disabled={busy} onClick={onLearn}>
          Learn
        </button>
        <button type="button" disabled={busy} onClick={onNext}>
          Find Next
        </button>
      </div>
    </form>
  );
}
