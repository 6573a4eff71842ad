// Edits a fact type's label, class and sentence, or makes a new custom one, with the sentence
// checked as it is typed and shown with sample values.
import { useState } from "react";
import { invoke, useCommandAction } from "../backend/bridge";
import { DialogFrame } from "../controls/DialogFrame";
import { Notice } from "../controls/Notice";
import { countPhrase } from "../format/counts";
import { isIndividualClass, type EditFactTypeDialogProps } from "../records/factTypeEditor";
import { FACT_CLASSES, NEW_FACT_SENTENCE, factClassLabel } from "./factClasses";
import { renderSentence, sentenceError, type SentenceValues } from "./sentence";
import "./tools.css";

const SAMPLE: SentenceValues = {
  person: "John Smith",
  couple: "John Smith and Mary Jones",
  date: "12 March 1850",
  place: "Boston, Massachusetts",
  value: "farmer",
  pronoun: "he",
  possessive: "his",
  age: "32",
  spouse: "Mary Jones",
};

// The sample values for a type of this class: in a shared type the couple stands for the person.
function sampleFor(factClass: string, withDateAndPlace: boolean): SentenceValues {
  const values = isIndividualClass(factClass) ? SAMPLE : { ...SAMPLE, person: SAMPLE.couple };
  return withDateAndPlace ? values : { ...values, date: "", place: "" };
}

const shown = (text: string) => (text === "" ? "—" : text);

export function EditFactTypeDialog({ factType, onClose, onSaved }: EditFactTypeDialogProps) {
  const [label, setLabel] = useState(factType?.name ?? "");
  const [factClass, setFactClass] = useState(factType?.class ?? "person_event");
  const [sentence, setSentence] = useState(factType ? (factType.sentence_format ?? "") : NEW_FACT_SENTENCE);
  const action = useCommandAction();
  const builtIn = factType !== null && factType.custom === false;
  const used = factType?.usage ?? 0;
  const error = sentenceError(sentence);
  const classes = FACT_CLASSES.some(([code]) => code === factClass) ? FACT_CLASSES : [...FACT_CLASSES, [factClass, factClassLabel(factClass)] as [string, string]];
  // A type in use keeps its side: its facts belong to a person, or to a couple.
  const offered = (code: string) => used === 0 || isIndividualClass(code) === isIndividualClass(factType?.class);

  const save = () =>
    void action.run(async () => {
      const name = label.trim();
      const tag = await invoke<string>("save_fact_type", { tag: factType?.tag ?? null, input: { name, class: factClass, sentence_format: sentence } });
      onSaved({ tag, name, class: factClass });
    });
  return (
    <DialogFrame
      title={factType ? `Edit Fact — ${factType.name}` : "New Custom Fact"}
      onClose={onClose}
      footer={
        <>
          <button type="button" onClick={onClose}>
            Cancel
          </button>
          <button type="button" disabled={error !== null || label.trim() === "" || action.busy} onClick={save}>
            OK
          </button>
        </>
      }
    >
      <div className="fact-type-editor">
        <label>
          Fact label
          <input data-autofocus value={label} disabled={builtIn} onChange={(event) => setLabel(event.currentTarget.value)} />
        </label>
        <label>
          Fact type
          <select value={factClass} disabled={builtIn} onChange={(event) => setFactClass(event.currentTarget.value)}>
            {classes.map(([code, name]) => (
              <option key={code} value={code} disabled={!offered(code)}>
                {name}
              </option>
            ))}
          </select>
        </label>
        <p className="hint">{used > 0 ? `Used by ${countPhrase(used, "fact", "facts")}: it can switch between event and fact, but not between individual and shared.` : "Shared facts belong to a couple, like Marriage."}</p>
        <label>
          Sentence
          <input value={sentence} aria-invalid={error !== null} onChange={(event) => setSentence(event.currentTarget.value)} />
        </label>
        {error && (
          <p className="fact-type-sentence-error" role="alert">
            {error}
          </p>
        )}
        <p className="fact-type-preview">Preview: {shown(renderSentence(sentence, sampleFor(factClass, true)))}</p>
        <p className="fact-type-preview">Without date or place: {shown(renderSentence(sentence, sampleFor(factClass, false)))}</p>
      </div>
      <Notice error={action.error} onDismiss={action.clearError} />
    </DialogFrame>
  );
}
