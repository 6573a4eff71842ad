// The question a date that breaks the genealogy checks asks before it is saved.
import { DialogFrame } from "../controls/DialogFrame";

export interface DateQuestion {
  heading: string;
  warnings: string[];
}

export function CheckDateDialog({ question, onAnswer }: { question: DateQuestion; onAnswer: (save: boolean) => void }) {
  return (
    <DialogFrame
      title="Check this date"
      onClose={() => onAnswer(false)}
      footer={
        <>
          <button type="button" onClick={() => onAnswer(false)}>
            Cancel
          </button>
          <button type="button" className="primary" autoFocus onClick={() => onAnswer(true)}>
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
