// A list of people, each a link that opens the person.
import type { PersonSummary } from "../backend/records";
import { personLine } from "../sources/LinkToFactDialog";

export function PersonLinks({ people, ordered = false, className, onPerson }: { people: readonly PersonSummary[]; ordered?: boolean; className?: string; onPerson: (id: number) => void }) {
  const items = people.map((person) => (
    <li key={person.id}>
      <button type="button" className="link" onClick={() => onPerson(person.id)}>
        {personLine(person)}
      </button>
    </li>
  ));
  const classes = className ? `tool-list ${className}` : "tool-list";
  return ordered ? <ol className={classes}>{items}</ol> : <ul className={classes}>{items}</ul>;
}
