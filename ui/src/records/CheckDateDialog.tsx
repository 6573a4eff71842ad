// The question a date that breaks the genealogy checks asks before it is saved.
import { DialogFrame } from "../controls/DialogFrame";
import { useFocusOnOpen } from "./focusOnOpen";

export interface DateQuestion {
  heading: string;
  warnings: string[];
}

export function CheckDateDialog({ question, onAnswer }: { question: DateQuestion; onAnswer: (save: boolean) => void }) {
  const saveButton = useFocusOnOpen<HTMLButtonElement>();
  return (
    <DialogFrame
      title="Check this date"
      onClose={() => onAnswer(false)}
      footer={
        <>
          <button type="button" onClick={() => onAnswer(false)}>
            Cancel
          </button>
          <button type="button" ref={saveButton} className="primary" onClick={() => onAnswer(true)}>
            Save Anyway
          </button>
        </>
      }
    >
      <p className="check-date-heading">{question.heading}</p>
      <ul className="check-date-warnings">
        {question.warnings.map((warning) => (
          <li key={warning}>{`⚠ ${warning}`}</li>
        ))}
      </ul>
      <p className="hint">
        Nothing has been saved yet. Save Anyway keeps the date as one change you can undo. Tools → Options → Warnings turns these checks off or
        changes their limits.
      </p>
    </DialogFrame>
  );
}
