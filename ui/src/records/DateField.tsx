// The date entry field of every form that takes a date: the text is checked by the back end
// when the field is left (or on Enter), shown in the user's display form, and committed.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { invoke } from "../backend/bridge";
import { EntryFeedback, type EntryFeedbackState } from "../controls/EntryFeedback";
import { RequestSequence } from "../controls/RequestSequence";
import { displayDate } from "../format/dateDisplay";
import { getPreference } from "../prefs/settingsStore";

export const DATE_PLACEHOLDER = "e.g. 4 Dec 1920, Dec 1920, 1870, abt 1870";

interface DateCheck {
  normalized?: string | null;
  error?: string | null;
  notes?: string[];
}

export interface EntryFieldProps {
  label: string;
  hint?: string;
  value: string;
  onChange: (text: string) => void;
  onCommit?: (text: string) => void;
  onCancel?: () => void;
  placeholder?: string;
  required?: boolean;
  autoFocus?: boolean;
  disabled?: boolean;
  id?: string;
}

// What a checked field keeps between renders: its request numbers, the text it had when it got
// the focus and the last text it checked or was handed; `take` puts a text of its own in.
export function useEntryState(value: string, onChange: (text: string) => void) {
  const sequence = useRef(new RequestSequence());
  const focusText = useRef(value);
  const own = useRef(value);
  const [feedback, setFeedback] = useState<EntryFeedbackState>({});
  useEffect(() => {
    sequence.current.track(true, value);
    return () => sequence.current.track(false, undefined);
  });
  // A value put in from outside drops what the field said about the one before.
  useEffect(() => {
    if (value !== own.current) {
      own.current = value;
      setFeedback({});
    }
  }, [value]);
  const take = (text: string) => {
    own.current = text;
    onChange(text);
  };
  return { sequence: sequence.current, focusText, take, feedback, setFeedback };
}

export function DateField({ label, hint, value, onChange, onCommit, onCancel, placeholder, required, autoFocus, disabled, id }: EntryFieldProps) {
  const { sequence, focusText, take, feedback, setFeedback } = useEntryState(value, onChange);

  const check = (text: string) => {
    const trimmed = text.trim();
    if (trimmed === "") {
      sequence.begin();
      setFeedback({});
      if (text !== "") take("");
      onCommit?.("");
      return;
    }
    const changed = text !== focusText.current;
    const cutoff = getPreference("dates.doubleDateCutoff");
    const request = sequence.begin();
    invoke<DateCheck>("date_check", {
      text: trimmed,
      monthFirst: getPreference("dates.inputOrder") === "mdy",
      doubleCutoff: changed && cutoff > 0 ? cutoff : null,
    }).then(
      (reply) => {
        if (sequence.superseded(request)) return;
        if (reply?.error) {
          setFeedback({ error: reply.error });
          return;
        }
        const committed = reply?.normalized ? displayDate(reply.normalized) : trimmed;
        // Replaced from outside meanwhile: nothing changes on screen, but the text still counts.
        if (sequence.showing(text)) {
          if (committed !== text) take(committed);
          const notes = reply?.notes ?? [];
          const note = changed && getPreference("warnings.infoAlerts") && notes.length > 0 ? notes.join(" ") : null;
          setFeedback({ note });
        }
        onCommit?.(committed);
      },
      () => {
        if (sequence.superseded(request)) return;
        setFeedback({});
        onCommit?.(trimmed);
      },
    );
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter" && onCommit) {
      event.preventDefault();
      check(event.currentTarget.value);
    } else if (event.key === "Escape" && onCancel) {
      event.preventDefault();
      event.stopPropagation();
      sequence.begin();
      setFeedback({});
      onCancel();
    }
  };

  return (
    <div className="entry-field date-field">
      <input
        id={id}
        type="text"
        aria-label={label}
        aria-invalid={feedback.error ? true : undefined}
        title={hint}
        value={value}
        placeholder={placeholder ?? DATE_PLACEHOLDER}
        required={required}
        autoFocus={autoFocus}
        disabled={disabled}
        onFocus={(event) => {
          focusText.current = event.currentTarget.value;
        }}
        onChange={(event) => {
          sequence.begin();
          take(event.currentTarget.value);
        }}
        onBlur={(event) => check(event.currentTarget.value)}
        onKeyDown={onKeyDown}
      />
      <EntryFeedback state={feedback} />
    </div>
  );
}
