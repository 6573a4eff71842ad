// The chart designer's options, group by group: people, the chart, what boxes show, box and
// line styles, fonts, background, privacy and page setup. Every change goes to `onChange`.
import { useState } from "react";
import { Field } from "../../controls/Field";
import { OptionGroup } from "../../controls/OptionGroup";
import { PersonPicker, type PersonChoice } from "../../controls/PersonPicker";
import { NumberEntry } from "../NumberEntry";
import { Check, Choice, Text } from "../ReportOptionsPane";
import { settleNumberEntry } from "../reportOptions";
import { chartFonts, chartSpacing } from "./chartStyle";
import { PICTURE_TYPES } from "./backgroundPicture";
import { NO_USER_INFO } from "./preparer";
import type { ChartKindInfo } from "./chartKinds";
import { BOX_BORDERS, BOX_TYPES, FONT_ELEMENTS, FONT_SIZES, generationRange, LINE_WIDTHS, NUMBER_RANGES, PAPERS, type BoxType, type ChartOptions, type FontElement } from "./chartOptions";

export type { PersonChoice };

type Change = (changes: Partial<ChartOptions>) => void;

const numberChoices = (values: readonly number[], unit = "") => values.map((value) => [String(value), `${value}${unit}`] as const);

// Not a <label>: a click on one of its list's rows would reach the field again and reopen it.
export function PersonSelect({ label, people, value, onChange }: { label: string; people: readonly PersonChoice[]; value: number | null; onChange: (id: number | null) => void }) {
  return (
    <div className="field">
      <span className="field-label">{label}</span>
      <PersonPicker label={label} people={people} value={value} onChange={onChange} />
    </div>
  );
}

const FONT_LABELS: Record<FontElement, string> = { title: "Chart title", name: "Names", detail: "Dates and years", place: "Places", label: "Labels and notes" };

const BOX_TYPE_LABELS: Record<BoxType, string> = { root: "Primary person", male: "Male", female: "Female", unknown: "Unknown sex", empty: "Empty branch" };

function Color({ label, value, onChange }: { label: string; value: string; onChange: (value: string) => void }) {
  return (
    <Field label={label}>
      <input type="color" aria-label={label} value={value} onChange={(event) => onChange(event.target.value)} />
    </Field>
  );
}

// A spacing field: blank for the computed value, which it shows as its placeholder; a typed
// value is kept as typed and clamped when the field is left.
function SpacingField({ label, value, computed, onChange }: { label: string; value: number | null; computed: number; onChange: (value: number | null) => void }) {
  const [typed, setTyped] = useState<string | null>(null);
  const range = NUMBER_RANGES.spacing;
  const shown = typed ?? (value === null ? "" : String(value));
  const settle = () => setTyped(null);
  return (
    <label className="field">
      <span className="field-label">{label}</span>
      <input
        type="number"
        min={range.min}
        max={range.max}
        step="any"
        value={shown}
        placeholder={String(Math.round(computed * 100) / 100)}
        onChange={(event) => {
          const text = event.target.value;
          setTyped(text);
          if (text.trim() === "") onChange(null);
          else {
            const next = settleNumberEntry(text, range, value ?? computed);
            if (next !== value) onChange(next);
          }
        }}
        onBlur={settle}
        onKeyDown={(event) => event.key === "Enter" && settle()}
      />
    </label>
  );
}

function SpacingFields({ kind, options, onChange }: { kind: ChartKindInfo; options: ChartOptions; onChange: Change }) {
  const set = (field: keyof ChartOptions["customSpacing"]) => (value: number | null) => onChange({ customSpacing: { ...options.customSpacing, [field]: value } });
  const nameSize = options.fonts.name?.size ?? options.fontSize;
  const general = chartSpacing({ ...options, spacing: "collapsed" }, kind.key);
  // The family tree's own defaults: three name sizes between generations, one between boxes.
  const computed = kind.key === "familyTree" ? { ...general, generation: 3 * nameSize, box: nameSize } : general;
  const withSpouses = ["verticalPedigree", "hourglass", "horizontalHourglass", "extendedFamily"].includes(kind.key);
  const custom = options.customSpacing;
  return (
    <>
      <SpacingField label="Space between generations (pt)" value={custom.generation} computed={computed.generation} onChange={set("generation")} />
      <SpacingField label="Space between boxes in a family (pt)" value={custom.box} computed={computed.box} onChange={set("box")} />
      {kind.key !== "familyTree" && <SpacingField label="Space between families (pt)" value={custom.family} computed={computed.family} onChange={set("family")} />}
      {withSpouses && <SpacingField label="Space between spouses (pt)" value={custom.spouse} computed={computed.spouse} onChange={set("spouse")} />}
    </>
  );
}

export interface ChartOptionsPaneProps {
  kind: ChartKindInfo;
  options: ChartOptions;
  onChange: Change;
  defaultTitle: string;
  boxStyleFor: BoxType;
  onBoxStyleFor: (type: BoxType) => void;
  fontFor: FontElement;
  onFontFor: (element: FontElement) => void;
  onPicture: (file: File) => void;
  // "Include preparer information" is on and the tree's user information is empty.
  noPreparer: boolean;
}

export function ChartOptionsPane({ kind, options, onChange, defaultTitle, boxStyleFor, onBoxStyleFor, fontFor, onFontFor, onPicture, noPreparer }: ChartOptionsPaneProps) {
  const relationship = kind.key === "relationship";
  const book = options.layout === "book" && kind.book;
  const style = options.boxStyles[boxStyleFor] ?? {};
  const setStyle = (changes: Record<string, unknown>) => onChange({ boxStyles: { ...options.boxStyles, [boxStyleFor]: { ...style, ...changes } } });
  const font = chartFonts(options, kind.key)[fontFor];
  const setFont = (changes: Record<string, unknown>) => onChange({ fonts: { ...options.fonts, [fontFor]: { ...options.fonts[fontFor], ...changes } } });
  return (
    <>
      <OptionGroup legend="Chart">
        <Text label="Chart title" value={options.title} limit={2000} placeholder={defaultTitle} onChange={(title) => onChange({ title })} />
        {!relationship && (
          <>
            <Choice label="Spacing" value={options.spacing} choices={[["perfect", "Perfect"], ["collapsed", "Collapsed"], ["squished", "Squished"], ["custom", "Custom"]] as const} onChange={(spacing) => onChange({ spacing })} />
            {options.spacing === "custom" && <SpacingFields kind={kind} options={options} onChange={onChange} />}
            {kind.key === "horizontalHourglass" && (
              <>
                <Choice label="Overlap" value={options.overlap} choices={[["none", "No Overlap"], ["columns", "Columns Overlap"]] as const} onChange={(overlap) => onChange({ overlap })} />
                <Choice label="Align nodes" value={options.alignNodes} choices={[["top", "Top"], ["center", "Center"], ["bezier", "Bezier"], ["straight", "Straight"]] as const} onChange={(alignNodes) => onChange({ alignNodes })} />
              </>
            )}
            <NumberEntry label={kind.descendants ? "Generations: Ancestors" : "Generations"} value={options.generations} range={generationRange(kind.key)} onChange={(generations) => onChange({ generations })} />
            {kind.descendants && <NumberEntry label="Generations: Descendants" value={options.descendantGenerations} range={NUMBER_RANGES.descendantGenerations} onChange={(descendantGenerations) => onChange({ descendantGenerations })} />}
            {kind.key !== "extendedFamily" && <Check label="Include empty branches" checked={options.includeEmptyBranches} onChange={(includeEmptyBranches) => onChange({ includeEmptyBranches })} />}
            {(kind.key === "verticalPedigree" || kind.key === "hourglass") && <Check label="Show generation labels" checked={options.showGenerationLabels} onChange={(showGenerationLabels) => onChange({ showGenerationLabels })} />}
            {kind.key !== "familyTree" && kind.key !== "extendedFamily" && <Check label="Include siblings of primary individual" checked={options.includeSiblings} onChange={(includeSiblings) => onChange({ includeSiblings })} />}
            {kind.key === "hourglass" && <Check label="Last descendant generation vertically" checked={options.lastGenerationVertical} onChange={(lastGenerationVertical) => onChange({ lastGenerationVertical })} />}
            {(kind.key === "hourglass" || kind.key === "horizontalHourglass") && <Check label="Include spouses of primary individual" checked={options.includeSpouses} onChange={(includeSpouses) => onChange({ includeSpouses })} />}
            {kind.key === "extendedFamily" && <Check label="Include all individuals" checked={options.includeAllIndividuals} onChange={(includeAllIndividuals) => onChange({ includeAllIndividuals })} />}
            {kind.key !== "extendedFamily" && <Check label="Include duplicate ancestor lines" checked={options.duplicateAncestors} onChange={(duplicateAncestors) => onChange({ duplicateAncestors })} />}
          </>
        )}
        {relationship && (
          <>
            <Check label="Display relationship label for each node" checked={options.relationshipLabels} onChange={(relationshipLabels) => onChange({ relationshipLabels })} />
            <Check label="Show thumbnail" checked={options.pictures} onChange={(pictures) => onChange({ pictures })} />
            <Check label="Include civil/canon information" checked={options.civilCanon} onChange={(civilCanon) => onChange({ civilCanon })} />
            <Check label="Display short place names" checked={options.shortPlaceNames} onChange={(shortPlaceNames) => onChange({ shortPlaceNames })} />
            <Check label="Automatically reduce font size as needed" checked={options.autoReduceFont} onChange={(autoReduceFont) => onChange({ autoReduceFont })} />
            <Check label="Include preparer information" checked={options.includePreparer} onChange={(includePreparer) => onChange({ includePreparer })} />
            {options.includePreparer && noPreparer && <p className="hint">{NO_USER_INFO}</p>}
          </>
        )}
      </OptionGroup>
      <OptionGroup legend="Items to Include">
        <Choice
          label="Box content"
          value={options.content}
          choices={[["name", "Name"], ["years", "Name and birth – death years"], ["dates", "Name, birth, marriage and death dates"], ["full", "Name, dates and places"]] as const}
          onChange={(content) => onChange({ content })}
        />
        {(options.content === "dates" || options.content === "full") && <Check label="Include marriage" checked={options.includeMarriage} onChange={(includeMarriage) => onChange({ includeMarriage })} />}
        {options.content === "full" && !relationship && <Check label="Short place names" checked={options.shortPlaceNames} onChange={(shortPlaceNames) => onChange({ shortPlaceNames })} />}
        {!relationship && <Check label="Pictures" checked={options.pictures} onChange={(pictures) => onChange({ pictures })} />}
        {options.pictures && (
          <>
            <NumberEntry label="Picture width (inches)" value={options.pictureWidth} range={NUMBER_RANGES.pictureWidth} step={0.05} onChange={(pictureWidth) => onChange({ pictureWidth })} />
            <Check label="Use silhouettes" checked={options.useSilhouettes} onChange={(useSilhouettes) => onChange({ useSilhouettes })} />
          </>
        )}
      </OptionGroup>
      <OptionGroup legend="Box and Line Styles">
        <Check label="Color person boxes by gender" checked={options.colorBySex} onChange={(colorBySex) => onChange({ colorBySex })} />
        <Check label="Rounded boxes" checked={options.roundedBoxes} onChange={(roundedBoxes) => onChange({ roundedBoxes })} />
        <Choice label="Box border" value={String(options.boxBorder)} choices={numberChoices(BOX_BORDERS, " pt")} onChange={(value) => onChange({ boxBorder: Number(value) })} />
        <Choice label="Lines" value={String(options.lineWidth)} choices={numberChoices(LINE_WIDTHS, " pt")} onChange={(value) => onChange({ lineWidth: Number(value) })} />
        <Color label="Line color" value={options.lineColor} onChange={(lineColor) => onChange({ lineColor })} />
        <Choice
          label="Box style for"
          value={boxStyleFor}
          choices={BOX_TYPES.map((type) => [type, `${BOX_TYPE_LABELS[type]}${options.boxStyles[type] ? " (custom)" : ""}`] as const)}
          onChange={onBoxStyleFor}
        />
        <Choice label="Shape" value={style.shape ?? (options.roundedBoxes ? "rounded" : "rectangle")} choices={[["rectangle", "Rectangle"], ["rounded", "Rounded"], ["largeRounded", "Large rounded corners"], ["cut", "Cut corners"]] as const} onChange={(shape) => setStyle({ shape })} />
        <Color label="Fill" value={style.fill ?? "#ffffff"} onChange={(fill) => setStyle({ fill })} />
        <Color label="Border color" value={style.borderColor ?? "#000000"} onChange={(borderColor) => setStyle({ borderColor })} />
        <Choice label="Border" value={style.borderStyle ?? "solid"} choices={[["solid", "Solid"], ["dashed", "Dashed"], ["dotted", "Dotted"], ["none", "None"]] as const} onChange={(borderStyle) => setStyle({ borderStyle })} />
        <Check label="Shadow" checked={style.shadow ?? false} onChange={(shadow) => setStyle({ shadow })} />
        <button type="button" disabled={!options.boxStyles[boxStyleFor]} onClick={() => onChange({ boxStyles: Object.fromEntries(Object.entries(options.boxStyles).filter(([type]) => type !== boxStyleFor)) })}>
          Reset box style
        </button>
        <Check label="Chart border" checked={options.chartBorder} onChange={(chartBorder) => onChange({ chartBorder })} />
        {options.chartBorder && (
          <>
            <Choice
              label="Border style"
              value={options.frameStyle}
              choices={[["thick", "Thick line"], ["thin", "Thin line"], ["double", "Double line"], ["thickThin", "Thick and thin"], ["rounded", "Rounded corners"], ["dashed", "Dashed"], ["corners", "Corner brackets"], ["ornate", "Double line with corner rosettes"]] as const}
              onChange={(frameStyle) => onChange({ frameStyle })}
            />
            <Color label="Border color" value={options.frameColor} onChange={(frameColor) => onChange({ frameColor })} />
          </>
        )}
      </OptionGroup>
      <OptionGroup legend="Fonts">
        <Choice label="Font" value={options.fontFamily} choices={[["sans", "Roboto"], ["serif", "Noto Serif"]] as const} onChange={(fontFamily) => onChange({ fontFamily })} />
        <Choice label="Size" value={String(options.fontSize)} choices={numberChoices(FONT_SIZES)} onChange={(value) => onChange({ fontSize: Number(value) })} />
        <Choice label="Font for" value={fontFor} choices={FONT_ELEMENTS.map((element) => [element, `${FONT_LABELS[element]}${options.fonts[element] ? " (custom)" : ""}`] as const)} onChange={onFontFor} />
        <NumberEntry label="Element size" value={font.size} range={NUMBER_RANGES.elementSize} step={0.5} onChange={(size) => setFont({ size })} />
        <Check label="Bold" checked={font.bold ?? false} onChange={(bold) => setFont({ bold })} />
        <Check label="Italic" checked={font.italic} onChange={(italic) => setFont({ italic })} />
        <Color label="Color" value={font.color} onChange={(color) => setFont({ color })} />
        <button type="button" disabled={!options.fonts[fontFor]} onClick={() => onChange({ fonts: Object.fromEntries(Object.entries(options.fonts).filter(([element]) => element !== fontFor)) })}>
          Reset font
        </button>
      </OptionGroup>
      <OptionGroup legend="Background">
        <Choice
          label="Background"
          value={options.background.kind}
          choices={[["none", "None"], ["color", "Color"], ["gradient", "Gradient"], ...(options.background.image ? ([["image", "Picture"]] as const) : [])]}
          onChange={(kindOf) => onChange({ background: { ...options.background, kind: kindOf } })}
        />
        {options.background.kind === "color" && <Color label="Color" value={options.background.color} onChange={(color) => onChange({ background: { ...options.background, color } })} />}
        {options.background.kind === "gradient" && (
          <>
            <Color label="From" value={options.background.color} onChange={(color) => onChange({ background: { ...options.background, color } })} />
            <Color label="To" value={options.background.color2} onChange={(color2) => onChange({ background: { ...options.background, color2 } })} />
            <Choice
              label="Direction"
              value={options.background.direction}
              choices={[["vertical", "Top to bottom"], ["horizontal", "Left to right"], ["diagonal", "Diagonal"], ["radial", "From the center"]] as const}
              onChange={(direction) => onChange({ background: { ...options.background, direction } })}
            />
          </>
        )}
        <Field label="Picture">
          <input
            type="file"
            aria-label="Picture"
            accept={PICTURE_TYPES}
            onChange={(event) => {
              const file = event.target.files?.[0];
              event.target.value = "";
              if (file) onPicture(file);
            }}
          />
        </Field>
        {options.background.image && (
          <>
            <Choice
              label="Picture fit"
              value={options.background.fit}
              choices={[["fill", "Fill (crop to the page)"], ["fit", "Fit (whole picture)"], ["stretch", "Stretch"], ["center", "Center (actual size)"], ["tile", "Tile"]] as const}
              onChange={(fit) => onChange({ background: { ...options.background, fit } })}
            />
            <NumberEntry label="Opacity (%)" value={Math.round(options.background.opacity * 100)} range={{ min: 5, max: 100, whole: true }} step={5} onChange={(value) => onChange({ background: { ...options.background, opacity: value / 100 } })} />
            <button type="button" onClick={() => onChange({ background: { ...options.background, image: null, kind: options.background.kind === "image" ? "none" : options.background.kind } })}>
              Remove picture
            </button>
          </>
        )}
      </OptionGroup>
      <OptionGroup legend="Privacy">
        <Check label="Include private facts and people" checked={options.includePrivate} onChange={(includePrivate) => onChange({ includePrivate })} />
        <Check label="Privatize living people" checked={options.privatizeLiving} onChange={(privatizeLiving) => onChange({ privatizeLiving })} />
      </OptionGroup>
      <OptionGroup legend="Page Setup">
        <Choice
          label="Layout"
          value={book || options.layout === "fit" ? options.layout : "poster"}
          choices={[["poster", "Poster (actual size over several pages)"], ["fit", "Fit to one page"], ...(kind.book ? ([["book", "Book (generations per page)"]] as const) : [])]}
          onChange={(layout) => onChange({ layout })}
        />
        {book && <NumberEntry label="Generations per page" value={options.generationsPerPage} range={NUMBER_RANGES.generationsPerPage} onChange={(generationsPerPage) => onChange({ generationsPerPage })} />}
        {options.layout !== "fit" && <NumberEntry label={book ? "Largest scale (%)" : "Scale (%)"} value={options.scale} range={NUMBER_RANGES.scale} onChange={(scale) => onChange({ scale })} />}
        <Choice label="Paper" value={options.paper} choices={Object.entries(PAPERS).map(([key, paper]) => [key as ChartOptions["paper"], paper.label] as const)} onChange={(paper) => onChange({ paper })} />
        <Choice label="Orientation" value={options.orientation} choices={[["portrait", "Portrait"], ["landscape", "Landscape"]] as const} onChange={(orientation) => onChange({ orientation })} />
        <NumberEntry label="Margins (inches)" value={options.margin} range={NUMBER_RANGES.margin} step={0.25} onChange={(margin) => onChange({ margin })} />
        {!relationship && <Check label="Center tree on page" checked={options.centerTree} onChange={(centerTree) => onChange({ centerTree })} />}
        <label className="check">
          <input type="checkbox" checked={book || options.pageNumbers} disabled={book} onChange={(event) => onChange({ pageNumbers: event.target.checked })} /> Page numbers
        </label>
      </OptionGroup>
    </>
  );
}
