// The options pane of a report view: primary person, the kind's own options, privacy, header
// and footer, page setup. Every change goes to `onChange`; the view applies it.
import { memo, type ReactNode } from "react";
import { Field } from "../controls/Field";
import { OptionGroup } from "../controls/OptionGroup";
import { PersonPicker, type PersonChoice } from "../controls/PersonPicker";
import type { ReportKind } from "./kinds/catalogue";
import { LIST_TYPE_LABELS } from "./kinds/individuals";
import { NumberEntry } from "./NumberEntry";
import { NUMBER_RANGES, TEXT_LIMIT, type ReportOptions } from "./reportOptions";

export type { PersonChoice };
export type MediaChoice = PersonChoice;

type Change = (changes: Partial<ReportOptions>) => void;

const SCOPES: [ReportOptions["scope"], string][] = [
  ["all", "All individuals"],
  ["immediate", "Immediate family"],
  ["ancestors", "Ancestors of the primary person"],
  ["descendants", "Descendants of the primary person"],
];
const FONT_SIZES = [6, 8, 9, 10, 11, 12, 14, 16, 18];

export function Check({ label, checked, onChange }: { label: string; checked: boolean; onChange: (checked: boolean) => void }) {
  return (
    <label className="check">
      <input type="checkbox" checked={checked} onChange={(event) => onChange(event.target.checked)} /> {label}
    </label>
  );
}

export function Choice<T extends string>({ label, value, choices, onChange }: { label: string; value: T; choices: readonly (readonly [T, string])[]; onChange: (value: T) => void }) {
  return (
    <Field label={label}>
      <select value={value} onChange={(event) => onChange(event.target.value as T)}>
        {choices.map(([key, text]) => (
          <option key={key} value={key}>
            {text}
          </option>
        ))}
      </select>
    </Field>
  );
}

export function Text({ label, value, limit, placeholder, onChange }: { label: string; value: string; limit: number; placeholder?: string; onChange: (value: string) => void }) {
  return (
    <Field label={label}>
      <input type="text" value={value} maxLength={limit} placeholder={placeholder} onChange={(event) => onChange(event.target.value)} />
    </Field>
  );
}

function kindControl(kind: ReportKind, key: string, options: ReportOptions, change: Change, media: readonly MediaChoice[]): ReactNode {
  switch (key) {
    case "scope":
      return <Choice key={key} label="Individuals to include" value={options.scope} choices={SCOPES} onChange={(scope) => change({ scope })} />;
    case "nameFilter":
      return <Text key={key} label="Name contains" value={options.nameFilter} limit={200} onChange={(nameFilter) => change({ nameFilter })} />;
    case "divider": {
      const label = kind.key === "surname" ? "Show divider between surnames" : kind.key === "placeUsage" ? "Show divider between places" : "Show divider between individuals";
      return <Check key={key} label={label} checked={options.divider ?? kind.dividerDefault ?? false} onChange={(divider) => change({ divider })} />;
    }
    case "generations": {
      const range = kind.key === "outline" ? NUMBER_RANGES.generations! : { min: 1, max: 15, whole: true };
      return <NumberEntry key={key} label="Generations" value={options.generations} range={range} onChange={(generations) => change({ generations })} />;
    }
    case "startGeneration":
      return <NumberEntry key={key} label="Starting generation number" value={options.startGeneration} range={NUMBER_RANGES.startGeneration!} onChange={(startGeneration) => change({ startGeneration })} />;
    case "indentChar":
      return <Text key={key} label="Indentation character" value={options.indentChar} limit={2} onChange={(indentChar) => change({ indentChar })} />;
    case "factTags":
      return <Text key={key} label="Fact tags (comma separated; blank for all)" value={options.factTags} limit={500} onChange={(factTags) => change({ factTags })} />;
    case "genealogyFormat":
      return <Choice key={key} label="Format" value={options.genealogyFormat} choices={[["table", "Facts list"], ["narrative", "Narrative sentences"]] as const} onChange={(genealogyFormat) => change({ genealogyFormat })} />;
    case "numbering":
      return <Choice key={key} label="Narrative numbering" value={options.numbering} choices={[["register", "Register"], ["ngs", "NGS Quarterly"]] as const} onChange={(numbering) => change({ numbering })} />;
    case "bibliographyStyle":
      return <Choice key={key} label="Arrange entries" value={options.bibliographyStyle} choices={[["alphabetical", "Alphabetically"], ["category", "By source category"]] as const} onChange={(bibliographyStyle) => change({ bibliographyStyle })} />;
    case "mediaId": {
      const choices: [string, string][] = [["0", "First available item"], ...media.map((item): [string, string] => [String(item.id), item.label])];
      return <Choice key={key} label="Media item" value={String(options.mediaId)} choices={choices} onChange={(mediaId) => change({ mediaId: Number(mediaId) })} />;
    }
    case "calendarYear":
      return <NumberEntry key={key} label="Calendar year" value={options.calendarYear} range={NUMBER_RANGES.calendarYear!} onChange={(calendarYear) => change({ calendarYear })} />;
    case "listType":
      return <Choice key={key} label="List type" value={options.listType} choices={Object.entries(LIST_TYPE_LABELS) as [ReportOptions["listType"], string][]} onChange={(listType) => change({ listType })} />;
    case "changesFrom":
      return <Text key={key} label="From date (YYYY-MM-DD)" value={options.changesFrom} limit={10} onChange={(changesFrom) => change({ changesFrom })} />;
    case "changesTo":
      return <Text key={key} label="Through date (YYYY-MM-DD)" value={options.changesTo} limit={10} onChange={(changesTo) => change({ changesTo })} />;
    default: {
      const narrative = ["person", "ahnentafel", "descendants"].includes(kind.key);
      const checks: Record<string, string> = {
        includeNotes: narrative ? "Include person notes (narrative)" : "Include notes",
        includeSources: narrative ? "Include source endnotes (narrative)" : "Include sources",
        showUnrelated: "Show unrelated individuals",
        civilCanon: "Show Civil and Canon",
        showDeath: "Show death date",
        allRelationships: "Show all relationships",
        sortByKinship: "Sort individuals by kinship",
        personErrors: "Person errors",
        dateErrors: "Date errors",
        preferredOnly: "Include only preferred facts",
        includeClean: "Include individuals without errors",
        showFacts: "Show facts",
        sortByCountry: "Sort by Country",
        generationNumbers: "Include generation number",
        includeSpouses: "Include spouses",
        includeFacts: kind.key === "outline" ? "Include birth, marriage and death facts" : "Include birth and death facts",
        includeYears: "Include (B-D)",
        sortByCount: "Sort by surname count",
        sortByWife: "Sort by wife",
        taskFor: "Include task for",
        dueDate: "Include task due date",
        completed: "Include completed tasks",
      };
      const option = key as keyof ReportOptions;
      return <Check key={key} label={checks[key] ?? key} checked={Boolean(options[option])} onChange={(checked) => change({ [option]: checked })} />;
    }
  }
}

// The tree's people as a list of choices: drawn again only when the people or the choice change,
// not on every option change (a tree may hold a hundred thousand people).
export interface OptionsPaneProps {
  kind: ReportKind;
  options: ReportOptions;
  onChange: Change;
  people: PersonChoice[];
  primaryId: number | null;
  onPrimary: (id: number | null) => void;
  selectedPersonId: number | null;
  defaultTitle: string;
  warning: string | null;
  // The media items the report may show, for the Media Item Report.
  media?: readonly MediaChoice[];
}

// Drawn again only when what it shows changes, not on each progress step of the report.
export const ReportOptionsPane = memo(function ReportOptionsPane({ kind, options, onChange, people, primaryId, onPrimary, selectedPersonId, defaultTitle, warning, media = [] }: OptionsPaneProps) {
  const scoped = options.scope !== "all" && kind.controls.includes("scope");
  const choosesPrimary = kind.requiresPrimary || scoped;
  const canUseSelected = selectedPersonId !== null && selectedPersonId !== primaryId && people.some((person) => person.id === selectedPersonId);
  return (
    <>
      {choosesPrimary && (
        <OptionGroup legend="Primary person">
          <PersonPicker label="Primary person" people={people} value={primaryId} onChange={onPrimary} />
          {canUseSelected && (
            <button type="button" onClick={() => onPrimary(selectedPersonId)}>
              Use selected person
            </button>
          )}
        </OptionGroup>
      )}
      <OptionGroup legend="Options">
        {kind.controls.map((key) => kindControl(kind, key, options, onChange, media))}
        <Check label="Include private facts and people" checked={options.includePrivate} onChange={(includePrivate) => onChange({ includePrivate })} />
        <Check label="Privatize living people" checked={options.privatizeLiving} onChange={(privatizeLiving) => onChange({ privatizeLiving })} />
        {scoped && !kind.requiresPrimary && primaryId === null && <p className="hint">Select a primary person for this selection of individuals.</p>}
      </OptionGroup>
      <OptionGroup legend="Header / Footer">
        <Text label="Report title" value={options.title} limit={TEXT_LIMIT} placeholder={defaultTitle} onChange={(title) => onChange({ title })} />
        {warning && (
          <p className="warning" role="status">
            {warning}
          </p>
        )}
        <Check label="Show report title on every page" checked={options.titleEveryPage} onChange={(titleEveryPage) => onChange({ titleEveryPage })} />
        <Check label="Show footer" checked={options.showFooter} onChange={(showFooter) => onChange({ showFooter })} />
        {options.showFooter && (
          <>
            <Check label="Include page number" checked={options.pageNumber} onChange={(pageNumber) => onChange({ pageNumber })} />
            <Check label="Include print date" checked={options.printDate} onChange={(printDate) => onChange({ printDate })} />
            <Check label="Include print time" checked={options.printTime} onChange={(printTime) => onChange({ printTime })} />
            <Text label="Footer text" value={options.footer} limit={TEXT_LIMIT} placeholder="Footer text" onChange={(footer) => onChange({ footer })} />
          </>
        )}
      </OptionGroup>
      <OptionGroup legend="Page Setup">
        <Choice label="Orientation" value={options.orientation} choices={[["portrait", "Portrait"], ["landscape", "Landscape"]] as const} onChange={(orientation) => onChange({ orientation })} />
        <NumberEntry label="Margins (inches)" value={options.margin} range={NUMBER_RANGES.margin!} step={0.25} onChange={(margin) => onChange({ margin })} />
        <Choice label="Font" value={options.fontFamily} choices={[["sans", "Roboto"], ["serif", "Noto Serif"]] as const} onChange={(fontFamily) => onChange({ fontFamily })} />
        <Choice
          label="Size"
          value={String(options.fontSize)}
          choices={[...new Set([...FONT_SIZES, options.fontSize])].sort((a, b) => a - b).map((size) => [String(size), String(size)] as const)}
          onChange={(size) => onChange({ fontSize: Number(size) })}
        />
      </OptionGroup>
    </>
  );
});
