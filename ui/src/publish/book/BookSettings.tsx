// The book's settings: privacy for the whole book, page setup with header and footer, the
// preparer of title pages and the page decoration.
import { memo } from "react";
import { OptionGroup } from "../../controls/OptionGroup";
import { NumberEntry } from "../NumberEntry";
import type { ReportMedia } from "../reportData";
import { Check, Choice, Text } from "../ReportOptionsPane";
import { NUMBER_RANGES, TEXT_LIMIT, type ReportOptions } from "../reportOptions";
import { OPACITY_RANGE, type Border, type Decoration, type Preparer } from "./bookModel";

const BORDER_CHOICES: readonly (readonly [Border, string])[] = [
  ["none", "None"],
  ["single", "Single rule"],
  ["double", "Double rule"],
  ["corners", "Corner ornaments"],
];
const MARGIN_RANGE = { ...NUMBER_RANGES.margin!, step: 0.25 };
const STRENGTH_RANGE = { min: OPACITY_RANGE.min, max: OPACITY_RANGE.max, whole: false };

export interface SettingsProps {
  options: ReportOptions;
  preparer: Preparer;
  decoration: Decoration;
  pictures: readonly ReportMedia[];
  onOptions: (changes: Partial<ReportOptions>) => void;
  onPreparer: (changes: Partial<Preparer>) => void;
  onDecoration: (changes: Partial<Decoration>) => void;
  onUseUserInfo: () => void;
}

// Drawn again only when the settings change, not at each change of the items.
export const BookSettings = memo(function BookSettings({ options, preparer, decoration, pictures, onOptions, onPreparer, onDecoration, onUseUserInfo }: SettingsProps) {
  return (
    <>
      <OptionGroup legend="Privacy for the whole book">
        <Check label="Include private facts, people and items" checked={options.includePrivate} onChange={(includePrivate) => onOptions({ includePrivate })} />
        <Check label="Privatize living people" checked={options.privatizeLiving} onChange={(privatizeLiving) => onOptions({ privatizeLiving })} />
      </OptionGroup>
      <OptionGroup legend="Page Setup / Header / Footer">
        <Choice label="Orientation" value={options.orientation} choices={[["portrait", "Portrait"], ["landscape", "Landscape"]] as const} onChange={(orientation) => onOptions({ orientation })} />
        <NumberEntry label="Margins (inches)" value={options.margin} range={MARGIN_RANGE} step={MARGIN_RANGE.step} onChange={(margin) => onOptions({ margin })} />
        <Choice label="Font" value={options.fontFamily} choices={[["sans", "Sans serif"], ["serif", "Serif"]] as const} onChange={(fontFamily) => onOptions({ fontFamily })} />
        <NumberEntry label="Font size" value={options.fontSize} range={NUMBER_RANGES.fontSize!} onChange={(fontSize) => onOptions({ fontSize })} />
        <Text label="Footer text" value={options.footer} limit={TEXT_LIMIT} onChange={(footer) => onOptions({ footer })} />
        <Check label="Show book title on every page" checked={options.titleEveryPage} onChange={(titleEveryPage) => onOptions({ titleEveryPage })} />
        <Check label="Show footer" checked={options.showFooter} onChange={(showFooter) => onOptions({ showFooter })} />
        <Check label="Continuous page numbers" checked={options.pageNumber} onChange={(pageNumber) => onOptions({ pageNumber })} />
        <Check label="Include print date" checked={options.printDate} onChange={(printDate) => onOptions({ printDate })} />
        <Check label="Include print time" checked={options.printTime} onChange={(printTime) => onOptions({ printTime })} />
      </OptionGroup>
      <OptionGroup legend="Title page and decoration">
        <h4>Preparer (title pages)</h4>
        <Check label="Print the preparer on title pages" checked={preparer.show} onChange={(show) => onPreparer({ show })} />
        <Text label="Name" value={preparer.name} limit={500} onChange={(name) => onPreparer({ name })} />
        <label className="field">
          <span className="field-label">Address</span>
          <textarea value={preparer.address} maxLength={2000} rows={3} onChange={(event) => onPreparer({ address: event.target.value })} />
        </label>
        <Text label="Phone" value={preparer.phone} limit={200} onChange={(phone) => onPreparer({ phone })} />
        <Text label="Email" value={preparer.email} limit={500} onChange={(email) => onPreparer({ email })} />
        <button type="button" onClick={onUseUserInfo}>
          Use User Information
        </button>
        <h4>Page decoration</h4>
        <Choice label="Border" value={decoration.border} choices={BORDER_CHOICES} onChange={(border) => onDecoration({ border })} />
        <Choice
          label="Background picture"
          value={String(decoration.backgroundMediaId)}
          choices={[["0", "None"], ...pictures.map((media) => [String(media.id), (media.caption ?? "").trim() || media.file_name] as const)]}
          onChange={(id) => onDecoration({ backgroundMediaId: Number(id) })}
        />
        <NumberEntry label="Background strength" value={decoration.backgroundOpacity} range={STRENGTH_RANGE} step={OPACITY_RANGE.step} onChange={(backgroundOpacity) => onDecoration({ backgroundOpacity })} />
      </OptionGroup>
    </>
  );
});
