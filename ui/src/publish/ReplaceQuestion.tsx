// The question an export asks before it replaces a file: `ask` shows it and resolves with the
// answer; `question` is the element to show, or null while nothing is asked.
import { useCallback, useState, type ReactNode } from "react";

interface Asked {
  text: string;
  answer: (yes: boolean) => void;
}

export function useReplaceQuestion(): { ask: (text: string) => Promise<boolean>; question: ReactNode } {
  const [asked, setAsked] = useState<Asked | null>(null);
  const ask = useCallback((text: string) => new Promise<boolean>((answer) => setAsked({ text, answer })), []);
  const reply = (yes: boolean) => {
    asked?.answer(yes);
    setAsked(null);
  };
  const question = asked && (
    <div className="report-question" role="alertdialog" aria-label={asked.text}>
      <span>{asked.text}</span>
      <button type="button" onClick={() => reply(true)}>
        Replace
      </button>
      <button type="button" onClick={() => reply(false)}>
        Cancel
      </button>
    </div>
  );
  return { ask, question };
}
