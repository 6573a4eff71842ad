// Exporting the open tree, or a part of it, to a new GEDCOM 7.0 or 5.5.1 file. What the export
// would write is counted again after every change of the options.
import { useEffect, useState } from "react";
import { invoke, useCommandAction, useCommandQuery } from "../backend/bridge";
import { useModernLook } from "../controls/look";
import { Notice } from "../controls/Notice";
import { PathField } from "../controls/PathField";
import { formatCount } from "../format/counts";
import { PeoplePicker } from "./PeoplePicker";

export const VERSIONS = ["7.0", "5.5.1"] as const;
export type ExportScope = "all" | "filter" | "selected";

export interface ExportChoices {
  scope: ExportScope;
  people: number[];
  ancestors: boolean;
  descendants: boolean;
  spouses: boolean;
  includeNotes: boolean;
  includeSources: boolean;
  includeMedia: boolean;
  excludePrivate: boolean;
  privatizeLiving: boolean;
}

export interface ExportSummary {
  individuals: number;
  families: number;
  sources: number;
  path: string;
  warnings: string[];
}

interface SmartFilter {
  id: number;
  name: string;
  conditions: unknown[];
}

// The options as `preview_export` and `export_gedcom` take them; the whole tree is an empty
// list of people with the scope switches off.
export function exportOptions(choices: ExportChoices, filterPeople: readonly number[] | null, currentYear: number) {
  const selected = choices.scope === "selected";
  const people = choices.scope === "all" ? [] : selected ? choices.people : [...(filterPeople ?? [])];
  return {
    scope: {
      people,
      ancestors: selected && choices.ancestors,
      descendants: selected && choices.descendants,
      spouses: selected && choices.spouses,
    },
    privatizeLiving: choices.privatizeLiving,
    excludePrivate: choices.excludePrivate,
    includeNotes: choices.includeNotes,
    includeSources: choices.includeSources,
    includeMedia: choices.includeMedia,
    currentYear,
  };
}

// Why nothing can be exported yet, or null when there is someone to export.
export function emptyScopeText(choices: ExportChoices, filterPeople: readonly number[] | null): string | null {
  if (choices.scope === "selected" && choices.people.length === 0) return "Choose at least one person to export.";
  if (choices.scope === "filter") {
    if (filterPeople === null) return "Counting…";
    if (filterPeople.length === 0) return "This filter includes no one.";
  }
  return null;
}

const withWarnings = (sentence: string, warnings: readonly string[]) => [sentence, ...warnings].join(" ");

export function previewSentence(summary: ExportSummary): string {
  return withWarnings(
    `Will export ${formatCount(summary.individuals)} people, ${formatCount(summary.families)} families and ${formatCount(summary.sources)} sources.`,
    summary.warnings,
  );
}

export function exportedSentence(summary: ExportSummary): string {
  return withWarnings(
    `Exported ${formatCount(summary.individuals)} people and ${formatCount(summary.families)} families to ${summary.path}.`,
    summary.warnings,
  );
}

const LIVING =
  "People with no death, burial, cremation or probate fact are presumed living when their earliest birth, christening or baptism is within the last 100 years, or when none of these has a readable date. Other dated facts, such as an occupation or a residence, do not count. They are exported as “Living” with their surname only; their facts, notes, sources and media are left out.";

function Check({ label, checked, onChange, disabled }: { label: string; checked: boolean; onChange: (on: boolean) => void; disabled?: boolean }) {
  return (
    <label className="check">
      <input type="checkbox" checked={checked} disabled={disabled} onChange={(event) => onChange(event.target.checked)} /> {label}
    </label>
  );
}

export interface ExportGedcomPanelProps {
  selectedPersonId: number | null;
  onClose: () => void;
}

export function ExportGedcomPanel({ selectedPersonId, onClose }: ExportGedcomPanelProps) {
  const modern = useModernLook();
  const [path, setPath] = useState("");
  const [version, setVersion] = useState<string>(VERSIONS[0]);
  const [choices, setChoices] = useState<ExportChoices>({
    scope: "all",
    people: selectedPersonId !== null ? [selectedPersonId] : [],
    ancestors: false,
    descendants: false,
    spouses: false,
    includeNotes: true,
    includeSources: true,
    includeMedia: true,
    excludePrivate: false,
    privatizeLiving: false,
  });
  const [filters, setFilters] = useState<SmartFilter[]>([]);
  const [filterIndex, setFilterIndex] = useState(0);
  const [exported, setExported] = useState<string | null>(null);
  const action = useCommandAction();
  const change = (part: Partial<ExportChoices>) => setChoices((now) => ({ ...now, ...part }));

  useEffect(() => {
    invoke<{ export: string }>("document_paths").then(
      (paths) => setPath((now) => (now === "" ? paths.export : now)),
      () => {},
    );
    invoke<SmartFilter[]>("smart_filters").then(setFilters, () => {});
  }, []);

  const filter = choices.scope === "filter" ? filters[filterIndex] : undefined;
  const evaluation = useCommandQuery<{ ids: number[] }>("evaluate_person_filter", { conditions: filter?.conditions ?? [] }, 0, filter !== undefined);
  const filterPeople = evaluation.data?.ids ?? null;
  const filterError = evaluation.error;

  const empty = emptyScopeText(choices, filterPeople);
  const options = exportOptions(choices, filterPeople, new Date().getFullYear());
  const preview = useCommandQuery<ExportSummary>("preview_export", { options }, 0, empty === null);

  const runExport = () => {
    setExported(null);
    void action.run(async () => {
      const summary = await invoke<ExportSummary>("export_gedcom", { path: path.trim(), version, options });
      setExported(exportedSentence(summary));
    });
  };

  const failed = filterError !== null || (empty === null && preview.error !== null);
  const previewText = preview.loading ? "Counting…" : (preview.error ?? (preview.data ? previewSentence(preview.data) : null));
  const counted = filterError ?? empty ?? previewText;
  return (
    <form
      className="workflow-panel"
      onSubmit={(event) => {
        event.preventDefault();
        runExport();
      }}
    >
      <PathField label="New output file" value={path} onChange={setPath} kind="gedcom" save />
      <fieldset>
        <legend>GEDCOM version</legend>
        {VERSIONS.map((text) => (
          <label key={text} className="check">
            <input type="radio" name="export-version" checked={version === text} onChange={() => setVersion(text)} /> {text}
          </label>
        ))}
      </fieldset>
      <fieldset>
        <legend>People to export</legend>
        <label className="check">
          <input type="radio" name="export-scope" checked={choices.scope === "all"} onChange={() => change({ scope: "all" })} /> Entire file
        </label>
        <label className="check">
          <input type="radio" name="export-scope" checked={choices.scope === "filter"} disabled={filters.length === 0} onChange={() => change({ scope: "filter" })} />{" "}
          Saved filter
        </label>
        {choices.scope === "filter" && (
          <select aria-label="Saved filter" value={filterIndex} onChange={(event) => setFilterIndex(Number(event.target.value))}>
            {filters.map((saved, index) => (
              <option key={saved.id} value={index}>
                {saved.name}
              </option>
            ))}
          </select>
        )}
        <label className="check">
          <input type="radio" name="export-scope" checked={choices.scope === "selected"} onChange={() => change({ scope: "selected" })} /> Selected
          individuals
        </label>
        {choices.scope === "selected" && (
          <>
            <PeoplePicker ids={choices.people} onChange={(people) => change({ people })} />
            <Check label="All ancestors" checked={choices.ancestors} onChange={(ancestors) => change({ ancestors })} />
            <Check label="All descendants" checked={choices.descendants} onChange={(descendants) => change({ descendants })} />
            <Check label="Their spouses" checked={choices.spouses} onChange={(spouses) => change({ spouses })} />
          </>
        )}
      </fieldset>
      <fieldset>
        <legend>Include</legend>
        <Check label="Notes" checked={choices.includeNotes} onChange={(includeNotes) => change({ includeNotes })} />
        <Check label="Sources and citations" checked={choices.includeSources} onChange={(includeSources) => change({ includeSources })} />
        <Check label="Media links" checked={choices.includeMedia} onChange={(includeMedia) => change({ includeMedia })} />
        <Check label="Leave out records marked private" checked={choices.excludePrivate} onChange={(excludePrivate) => change({ excludePrivate })} />
        <Check label="Privatize living people" checked={choices.privatizeLiving} onChange={(privatizeLiving) => change({ privatizeLiving })} />
        {choices.privatizeLiving && <p className="hint">{LIVING}</p>}
      </fieldset>
      {counted && (
        <p className={failed ? "error" : undefined} role="status" aria-label="Export count">
          {counted}
        </p>
      )}
      <p className="hint">Media files are referenced, not bundled. Choose a new filename; existing files are never overwritten.</p>
      {action.busy && <p role="status">Exporting…</p>}
      <Notice error={action.error} />
      {exported && <p role="status">{exported}</p>}
      <div className="dialog-actions">
        <button type="submit" className={modern ? "m-btn m-btn--primary" : "primary"} disabled={empty !== null || action.busy || path.trim() === ""}>
          Export GEDCOM
        </button>
        <button type="button" className={modern ? "m-btn" : undefined} onClick={onClose}>
          Close
        </button>
      </div>
    </form>
  );
}
