// The Soundex calculator: a surname's code as it is typed, with the tree's people whose surname
// has the same code.
import { useState } from "react";
import { useCommandQuery } from "../backend/bridge";
import type { PersonSummary } from "../backend/records";
import { DialogFrame } from "../controls/DialogFrame";
import { Notice } from "../controls/Notice";
import { PersonLinks } from "./PersonLinks";
import { useSettledValue } from "./settledValue";
import "./tools.css";

export interface SoundexCalculatorDialogProps {
  initialName: string;
  treeOpen: boolean;
  onClose: () => void;
  onPerson: (id: number) => void;
}

interface SoundexReply {
  code: string;
  matches: PersonSummary[];
}

// What the code line reads for a name while its lookup may still be on its way.
export function soundexCodeText(name: string, reply: SoundexReply | null): string {
  if (name.trim() === "") return "—";
  if (!reply) return "…";
  return reply.code === "" ? "(no letters)" : reply.code;
}

export function SoundexCalculatorDialog({ initialName, treeOpen, onClose, onPerson }: SoundexCalculatorDialogProps) {
  const [name, setName] = useState(initialName);
  const settled = useSettledValue(name);
  const blank = settled.trim() === "";
  const query = useCommandQuery<SoundexReply>("tools_soundex", { name: settled }, 0, !blank);
  // A reply counts only for the name as it stands; while typing goes on the code is awaited.
  const reply = settled === name && !blank ? query.data : null;
  const open = (id: number) => {
    onClose();
    onPerson(id);
  };
  return (
    <DialogFrame
      title="Soundex Calculator"
      onClose={onClose}
      size="narrow"
      footer={
        <button type="button" onClick={onClose}>
          Close
        </button>
      }
    >
      <div className="tool-form">
        <label className="field">
          <span className="field-label">Surname</span>
          <input data-autofocus type="text" value={name} onChange={(event) => setName(event.currentTarget.value)} />
        </label>
        <p className="soundex-code">
          Soundex code <strong>{soundexCodeText(name, reply)}</strong>
        </p>
        <Notice error={query.error} />
        {treeOpen && reply && reply.code !== "" && <SoundexMatches matches={reply.matches} onPerson={open} />}
        <p className="hint">Soundex codes a surname by sound (Robert and Rupert are both R163), as used by census indexes.</p>
      </div>
    </DialogFrame>
  );
}

function SoundexMatches({ matches, onPerson }: { matches: PersonSummary[]; onPerson: (id: number) => void }) {
  if (matches.length === 0) return <p className="muted">No one in this tree has a surname with this code.</p>;
  return (
    <div className="soundex-matches">
      <p>{`People in this tree with this code (${matches.length}):`}</p>
      <PersonLinks people={matches} onPerson={onPerson} />
    </div>
  );
}
