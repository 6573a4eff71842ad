// The date calculator: the time between two dates, or a birth or event date from an age.
import { useState } from "react";
import { invoke, useCommandAction } from "../backend/bridge";
import { DialogFrame } from "../controls/DialogFrame";
import { Notice } from "../controls/Notice";
import { getPreference } from "../prefs/settingsStore";
import { FIRST_DATE_LABEL, dateRequest, differenceLines, fromAgeLines, type DateDifference, type DateEntry, type DateFromAge, type DateMode } from "./dateCalculator";
import "./tools.css";

const MODES: readonly [DateMode, string][] = [
  ["difference", "Time between two dates"],
  ["birth", "Birth date from age at an event"],
  ["event", "Date a person reached an age"],
];

const PLACEHOLDER = "4 Dec 1870, Abt. 1870, Bet. 1870–1872";

type Outcome = { headline: string; lines: string[] };

const EMPTY: DateEntry = { mode: "difference", first: "", second: "", years: "", months: "", days: "" };

export function DateCalculatorDialog({ onClose }: { onClose: () => void }) {
  const [entry, setEntry] = useState(EMPTY);
  const [outcome, setOutcome] = useState<Outcome | null>(null);
  const action = useCommandAction();
  const request = dateRequest(entry, getPreference("dates.inputOrder") === "mdy");
  const edit = (change: Partial<DateEntry>) => setEntry((current) => ({ ...current, ...change }));
  const chooseMode = (mode: DateMode) => {
    edit({ mode });
    setOutcome(null);
    action.clearError();
  };
  const calculate = () => {
    if (!request) return;
    void action.run(async () => {
      const reply = await invoke<DateDifference | DateFromAge>(request.command, request.args);
      setOutcome("from" in reply ? { headline: reply.text, lines: differenceLines(reply) } : fromAgeLines(reply));
    });
  };
  return (
    <DialogFrame
      title="Date Calculator"
      onClose={onClose}
      footer={
        <>
          <button type="button" onClick={onClose}>
            Close
          </button>
          <button type="button" className="primary" disabled={!request || action.busy} onClick={calculate}>
            Calculate
          </button>
        </>
      }
    >
      <form
        className="tool-form"
        onSubmit={(submitted) => {
          submitted.preventDefault();
          calculate();
        }}
      >
        <fieldset className="tool-choices">
          <legend>Calculate</legend>
          {MODES.map(([mode, label]) => (
            <label key={mode} className="check">
              <input type="radio" name="date-mode" checked={entry.mode === mode} onChange={() => chooseMode(mode)} />
              {label}
            </label>
          ))}
        </fieldset>
        <label className="field">
          <span className="field-label">{FIRST_DATE_LABEL[entry.mode]}</span>
          <input data-autofocus type="text" placeholder={PLACEHOLDER} value={entry.first} onChange={(event) => edit({ first: event.currentTarget.value })} />
        </label>
        {entry.mode === "difference" ? (
          <label className="field">
            <span className="field-label">Second date</span>
            <input type="text" placeholder={PLACEHOLDER} value={entry.second} onChange={(event) => edit({ second: event.currentTarget.value })} />
          </label>
        ) : (
          <AgeRow entry={entry} onEdit={edit} />
        )}
        <Notice error={action.error} onDismiss={action.clearError} />
        {outcome && (
          <div className="date-outcome" role="status">
            <p className="tool-result">
              <strong>{outcome.headline}</strong>
            </p>
            {outcome.lines.map((line) => (
              <p key={line} className="tool-result">
                {line}
              </p>
            ))}
          </div>
        )}
        <p className="hint">Partial dates cover their whole month or year; Abt., Est. and Cal. make the result approximate; Bef. and Aft. leave one end open.</p>
        <button type="submit" hidden />
      </form>
    </DialogFrame>
  );
}

const AGE_PARTS: readonly ["years" | "months" | "days", string, number | undefined][] = [
  ["years", "years", undefined],
  ["months", "months", 11],
  ["days", "days", undefined],
];

function AgeRow({ entry, onEdit }: { entry: DateEntry; onEdit: (change: Partial<DateEntry>) => void }) {
  return (
    <fieldset className="tool-row-group">
      <legend>Age</legend>
      {AGE_PARTS.map(([part, label, max]) => (
        <label key={part} className="check">
          <input type="number" min={0} max={max} aria-label={label} value={entry[part]} onChange={(event) => onEdit({ [part]: event.currentTarget.value })} />
          {label}
        </label>
      ))}
    </fieldset>
  );
}
