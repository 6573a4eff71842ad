// The window's footer: what the shell is doing or last did, undo and redo, the open tree's
// counts and the selected person. The classic look keeps its older, terser wording.
import { countPhrase, formatCount, statCount } from "../format/counts";
import { displayDate } from "../format/dateDisplay";
import { birthText, selectedPersonName } from "../format/personNames";
import { actionRecord } from "./commands/actions";
import type { Platform } from "./commands/actions";
import { commandEnabled, type CommandTable } from "./commands/commandTable";
import { commandKeyText, currentPlatform } from "./commands/shortcuts";
import "./shell.css";
import type { LoadedPerson, TreeInfo } from "../backend/records";

export interface StatusBarProps {
  modern: boolean;
  busy: boolean;
  // The last status message, or "" for none.
  status: string;
  tree: TreeInfo | null;
  commands: CommandTable;
  onCommand: (id: string) => void;
  undoDepth: number;
  redoDepth: number;
  // The selected person's detail, or null until it has loaded.
  person: LoadedPerson | null;
  onOpenPerson: (id: number) => void;
  // The page's locale when absent.
  locale?: string;
  platform?: Platform;
}

export function statusMessage(busy: boolean, status: string, treeOpen: boolean, modern: boolean): string {
  if (busy) return "Working…";
  if (status) return status;
  if (!treeOpen) return "Ready";
  return modern ? "Changes saved locally" : "Changes saved locally · .kvr";
}

function treeCounts(tree: TreeInfo) {
  return {
    persons: statCount(tree.stats, "persons") ?? 0,
    facts: statCount(tree.stats, "facts") ?? 0,
    sources: statCount(tree.stats, "master_sources") ?? 0,
  };
}

export function modernStats(tree: TreeInfo, locale?: string): string {
  const counts = treeCounts(tree);
  return [
    countPhrase(counts.persons, "person", "people", locale),
    countPhrase(counts.facts, "fact", "facts", locale),
    countPhrase(counts.sources, "source", "sources", locale),
  ].join(" · ");
}

export function classicStats(tree: TreeInfo, locale?: string): string {
  const counts = treeCounts(tree);
  const number = (value: number) => formatCount(value, locale);
  return `${number(counts.persons)} people · ${number(counts.facts)} facts · ${number(counts.sources)} sources`;
}

function HistoryButtons({ modern, commands, onCommand, undoDepth, redoDepth, platform }: StatusBarProps & { platform: Platform }) {
  const buttons = [
    { id: "undo", mark: "↶", depth: undoDepth },
    { id: "redo", mark: "↷", depth: redoDepth },
  ];
  return buttons.map((button) => {
    const label = actionRecord(button.id)?.label ?? button.id;
    const named = `${label} (${button.depth})`;
    return (
      <button
        key={button.id}
        type="button"
        className={modern ? "m-btn m-btn--ghost m-btn--sm modern-status-undo" : "small"}
        aria-label={modern ? named : undefined}
        title={`${label} (${commandKeyText(button.id, platform)} outside text fields)`}
        disabled={!commandEnabled(commands, button.id)}
        onClick={() => onCommand(button.id)}
      >
        {modern ? label : `${button.mark} ${named}`}
      </button>
    );
  });
}

function PersonButton({ person, modern, onOpenPerson }: { person: LoadedPerson; modern: boolean; onOpenPerson: (id: number) => void }) {
  // A button without a word on it could not be found or read.
  const name = selectedPersonName(person) || "Unnamed person";
  if (modern) {
    return (
      <button
        type="button"
        className="m-link-btn context-person modern-status-person no-print"
        title={`Open ${name}'s profile`}
        onClick={() => onOpenPerson(person.id)}
      >
        {name}
      </button>
    );
  }
  const birth = birthText(person);
  return (
    <button type="button" className="context-person no-print" title="Return to the selected person" onClick={() => onOpenPerson(person.id)}>
      {name} <small>{birth ? displayDate(birth) : "Birth unknown"}</small>
    </button>
  );
}

export function StatusBar(props: StatusBarProps) {
  const { modern, busy, status, tree, person, onOpenPerson, locale, platform = currentPlatform } = props;
  const message = statusMessage(busy, status, tree !== null, modern);
  return (
    <footer className={modern ? "status-bar modern-status" : "status-bar"}>
      <div role="status" className={modern ? "modern-status-message" : "status-message"} title={message}>
        {message}
      </div>
      <div className={modern ? "row modern-status-actions" : "row"}>
        <HistoryButtons {...props} platform={platform} />
        {tree && (
          <span className={modern ? "modern-status-stats m-num" : "hint"}>{modern ? modernStats(tree, locale) : classicStats(tree, locale)}</span>
        )}
        {person && <PersonButton person={person} modern={modern} onOpenPerson={onOpenPerson} />}
      </div>
    </footer>
  );
}
