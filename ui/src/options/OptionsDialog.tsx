// The one place where the user edits the interface's preferences and the launch preferences the
// back end keeps. It edits a working copy taken when it opens and writes nothing until OK.
import { createContext, useContext, useEffect, useId, useRef, useState, type ReactNode } from "react";
import { backendAvailable, failureText, invoke } from "../backend/bridge";
import { DialogFrame } from "../controls/DialogFrame";
import { ClassicIcon } from "../controls/Icon";
import type { ClassicIconName } from "../controls/icons";
import { classes, useModernLook } from "../controls/look";
import { Notice } from "../controls/Notice";
import { datePreferences, displayDate } from "../format/dateDisplay";
import { sentenceCase } from "../format/text";
import { feedHost, UPDATE_FEED } from "../prefs/buildSettings";
import {
  allPreferences,
  PREFERENCE_KEYS,
  preferenceChoices,
  preferenceDefault,
  preferenceRange,
  preferenceScope,
  setPreferences,
  type PreferenceKey,
  type PreferenceValue,
} from "../prefs/settingsStore";
import { THEME_LABELS } from "../prefs/themes";

export interface LaunchPreferences {
  reopen_last_tree: boolean;
  check_for_updates: boolean;
  share_usage_statistics: boolean;
  send_crash_reports: boolean;
  privacy_prompted: boolean;
  updates_prompted: boolean;
}

type Working = Record<PreferenceKey, PreferenceValue>;
type TabId = "general" | "dates" | "warnings";

const TABS: readonly { id: TabId; label: string; summary: string; icon: ClassicIconName; prefixes: string[] }[] = [
  { id: "general", label: "General", summary: "Interface, files, backups, editing", icon: "general", prefixes: ["general.", "backup."] },
  { id: "dates", label: "Dates/Names/Places", summary: "Date display and entry, names, places", icon: "dates", prefixes: ["dates.", "names.", "places."] },
  { id: "warnings", label: "Warnings", summary: "Alerts, indicators and prompts", icon: "warnings", prefixes: ["warnings."] },
];

const NO_RANGE = [0, 9999] as const;
// The boxes whose range is narrower than what the store accepts.
const BOX_RANGES: Partial<Record<PreferenceKey, readonly [number, number]>> = { "backup.keep": [1, 100] };

function boxRange(key: PreferenceKey): readonly [number, number] {
  return BOX_RANGES[key] ?? preferenceRange(key) ?? NO_RANGE;
}
const EXAMPLE_DATE = "5 MAR 2004";

export const TREE_SCOPE_OPEN = "Saved with this tree.";
export const TREE_SCOPE_CLOSED = "Open a tree to change this; it is saved with the tree.";

export function updatesHint(host: string | null): string {
  const rest =
    "It is off unless you turn it on or choose Check Automatically when Kivora asks; Help → Check for Updates… checks at any time.";
  return host === null ? rest : `Checking for updates contacts ${host} (see Help → Privacy). ${rest}`;
}

// The whole number a number box's text stands for inside its range, or undefined when the text
// is not a number; an emptied box counts as 0.
export function numberBoxValue(text: string, range: readonly [number, number]): number | undefined {
  const trimmed = text.trim();
  const parsed = trimmed === "" ? 0 : Number(trimmed);
  if (!Number.isFinite(parsed)) return undefined;
  return Math.min(range[1], Math.max(range[0], Math.round(parsed)));
}

function tabKeys(tab: TabId): PreferenceKey[] {
  const { prefixes } = TABS.find((entry) => entry.id === tab)!;
  return PREFERENCE_KEYS.filter((key) => prefixes.some((prefix) => key.startsWith(prefix)));
}

// --- The working copy, shared by the controls -----------------------------------------------

interface Editing {
  values: Working;
  set: (key: PreferenceKey, value: PreferenceValue) => void;
  drafts: Partial<Record<PreferenceKey, string>>;
  setDraft: (key: PreferenceKey, text: string | undefined) => void;
  commit: (key: PreferenceKey) => void;
  treeOpen: boolean;
  modern: boolean;
  chooseFolder: (key: PreferenceKey) => void;
}

const EditingContext = createContext<Editing | null>(null);

function useEditing(): Editing {
  return useContext(EditingContext)!;
}

function lockedFor(editing: Editing, key: PreferenceKey): boolean {
  return preferenceScope(key) === "tree" && !editing.treeOpen;
}

function Check({ k, text }: { k: PreferenceKey; text: string }) {
  const editing = useEditing();
  return (
    <label className="pref-check">
      <input
        type="checkbox"
        checked={editing.values[k] === true}
        disabled={lockedFor(editing, k)}
        onChange={(event) => editing.set(k, event.target.checked)}
      />
      <span>{text}</span>
    </label>
  );
}

function Choice({
  k,
  label,
  name,
  shown = {},
  disabled,
}: {
  k: PreferenceKey;
  label?: string;
  name?: string;
  shown?: Readonly<Record<string, string>>;
  disabled?: boolean;
}) {
  const editing = useEditing();
  const numeric = typeof editing.values[k] === "number";
  const choices = numeric ? Object.keys(shown) : preferenceChoices(k);
  const select = (
    <select
      aria-label={label ? undefined : name}
      value={String(editing.values[k])}
      disabled={disabled || lockedFor(editing, k)}
      onChange={(event) => editing.set(k, numeric ? Number(event.target.value) : event.target.value)}
    >
      {choices.map((choice) => (
        <option key={choice} value={choice}>
          {shown[choice] ?? choice}
        </option>
      ))}
    </select>
  );
  if (!label) return select;
  return (
    <label className="pref-inline">
      {label} {select}
    </label>
  );
}

// Keeps what is typed as it stands and rounds and clamps it only when the box is left, on
// Enter or on OK, so that typing 12 into a box of 5 to 30 is not turned into 30 at the 1.
function NumberBox({ k, label, name, after }: { k: PreferenceKey; label?: string; name?: string; after?: string }) {
  const editing = useEditing();
  const draft = editing.drafts[k];
  const box = (
    <input
      type="text"
      inputMode="numeric"
      className="pref-number"
      aria-label={label ? undefined : name}
      value={draft ?? String(editing.values[k])}
      disabled={lockedFor(editing, k)}
      onChange={(event) => editing.setDraft(k, event.target.value)}
      onBlur={() => editing.commit(k)}
      onKeyDown={(event) => {
        if (event.key === "Enter") editing.commit(k);
      }}
    />
  );
  return (
    <label className="pref-inline">
      {label} {box} {after}
    </label>
  );
}

function FolderBox({ k, placeholder, name }: { k: PreferenceKey; placeholder: string; name: string }) {
  const editing = useEditing();
  const value = String(editing.values[k]);
  return (
    <span className="pref-folder">
      <input
        type="text"
        aria-label={name}
        placeholder={placeholder}
        // Wide enough for the placeholder to be read whole.
        size={placeholder.length + 2}
        value={value}
        onChange={(event) => editing.set(k, event.target.value)}
      />
      <button type="button" onClick={() => editing.chooseFolder(k)}>
        Choose…
      </button>
      {value !== "" && (
        <button type="button" title="Use the default location" onClick={() => editing.set(k, "")}>
          Default
        </button>
      )}
    </span>
  );
}

function RadioPair({ k, name }: { k: PreferenceKey; name: string }) {
  const editing = useEditing();
  const group = useId();
  return (
    <span className="pref-radios" role="radiogroup" aria-label={name}>
      {[
        ["dmy", "Day Month Year"],
        ["mdy", "Month Day Year"],
      ].map(([value, text]) => (
        <label key={value}>
          <input type="radio" name={group} checked={editing.values[k] === value} onChange={() => editing.set(k, value)} />
          {text}
        </label>
      ))}
    </span>
  );
}

const LaunchContext = createContext<{
  launch: LaunchPreferences;
  change: (field: keyof LaunchPreferences, value: boolean) => void;
} | null>(null);

function LaunchCheck({ field, text }: { field: keyof LaunchPreferences; text: string }) {
  const { launch, change } = useContext(LaunchContext)!;
  return (
    <label className="pref-check">
      <input type="checkbox" checked={launch[field]} onChange={(event) => change(field, event.target.checked)} />
      <span>{text}</span>
    </label>
  );
}

// --- Rows and cards -------------------------------------------------------------------------

function PrefRow({ label, hint, children }: { label: string; hint?: string; children?: ReactNode }) {
  const { modern } = useEditing();
  const shownLabel = modern ? sentenceCase(label).replace(/:$/, "") : label;
  const hintText = hint && <p className="hint">{hint}</p>;
  return (
    <div className="pref-row">
      <div className="pref-label">
        <span>{shownLabel}</span>
        {modern && hintText}
      </div>
      <div className="pref-controls">
        {children}
        {!modern && hintText}
      </div>
    </div>
  );
}

function PrefCard({ title, children }: { title: string; children?: ReactNode }) {
  const { modern } = useEditing();
  if (!modern) return <div className="pref-card">{children}</div>;
  return (
    <section className="pref-card card" aria-label={title}>
      <h3>{title}</h3>
      {children}
    </section>
  );
}

function treeHint(text: string, treeOpen: boolean): string {
  return text + (treeOpen ? TREE_SCOPE_OPEN : TREE_SCOPE_CLOSED);
}

// --- The tabs -------------------------------------------------------------------------------

const minutes = (values: number[]) => Object.fromEntries(values.map((value) => [value, value === 0 ? "— (off)" : `${value} minutes`]));
const changes = (values: number[]) => Object.fromEntries(values.map((value) => [value, value === 0 ? "— (off)" : `${value} changes`]));

function GeneralTab({ launchLoaded }: { launchLoaded: boolean }) {
  const { values } = useEditing();
  const backupOff = values["backup.auto"] !== true;
  return (
    <>
      <PrefCard title="Appearance">
        <PrefRow label="Interface:" hint="Classic and Modern share your tree, editing tools and undo history.">
          <Choice k="general.interface" name="Interface" shown={{ classic: "Classic", modern: "Modern" }} />
        </PrefRow>
        <PrefRow label="Theme:" hint="For both interfaces. System follows your computer's light or dark appearance.">
          <Choice k="general.theme" name="Theme" shown={THEME_LABELS} />
        </PrefRow>
        <PrefRow label="Modern spacing:" hint="Compact keeps more records visible; Comfortable gives controls more room.">
          <Choice k="general.interfaceDensity" name="Modern spacing" shown={{ comfortable: "Comfortable", compact: "Compact" }} />
        </PrefRow>
      </PrefCard>
      <PrefCard title="Files and startup">
        <PrefRow label="Default Location for New Tree File:" hint="New trees, Save As and Open start here. Empty: Documents/Kivora.">
          <FolderBox k="general.defaultTreeFolder" placeholder="Documents/Kivora" name="Default location for new tree file" />
        </PrefRow>
        <PrefRow label="Default Workspace:">
          <Choice
            k="general.defaultWorkspace"
            name="Default workspace"
            shown={{ last: "Where I left off", plan: "Plan", people: "People", places: "Places", media: "Media", sources: "Sources", publish: "Publish" }}
          />
        </PrefRow>
        {launchLoaded && (
          <PrefRow label="When Kivora Starts:" hint={updatesHint(feedHost(UPDATE_FEED))}>
            <LaunchCheck field="reopen_last_tree" text="Reopen the last tree" />
            <LaunchCheck field="check_for_updates" text="Check for updates" />
          </PrefRow>
        )}
      </PrefCard>
      {launchLoaded && (
        <PrefCard title="Privacy">
          <PrefRow
            label="Help Improve Kivora:"
            hint="Both are off unless you turn them on. Nothing from your trees is sent: no names, dates, places, notes or file names. Usage statistics count things like app starts, GEDCOM imports (with how many people and citations) and report exports. Crash reports describe what went wrong in Kivora."
          >
            <LaunchCheck field="share_usage_statistics" text="Share anonymous usage statistics" />
            <LaunchCheck field="send_crash_reports" text="Send crash reports" />
          </PrefRow>
        </PrefCard>
      )}
      <PrefCard title="Backups">
        <PrefRow
          label="Backup Tree File:"
          hint="Automatic backups are Kivora .kvrb files with names ending in _AutoBackup_<date-time>. Only those are removed when more than the kept number exist; existing files are never overwritten."
        >
          <Check k="backup.auto" text="Automatically" />
          <div className={classes("pref-indented", backupOff && "disabled")} aria-disabled={backupOff || undefined}>
            <Check k="backup.onClose" text="When the tree is closed or Kivora quits" />
            <span className="pref-inline pref-sentence">
              <Choice k="backup.intervalMinutes" label="Every" shown={minutes([0, 10, 15, 30, 60, 120])} disabled={backupOff} />{" "}
              while there are new changes
            </span>
            <Choice k="backup.afterEdits" label="After" shown={changes([0, 10, 25, 50, 100])} disabled={backupOff} />
            <NumberBox k="backup.keep" label="Keep the newest" after="automatic backups of each tree" />
            <Check k="backup.includeMedia" text="Include copied media (larger, slower)" />
            <label className="pref-inline">
              Backup folder: <FolderBox k="backup.folder" placeholder="A backups folder next to each tree" name="Backup folder" />
            </label>
          </div>
        </PrefRow>
      </PrefCard>
      <PrefCard title="Editing and display">
        <PrefRow
          label="When Entering Place Name:"
          hint="Checks the country against the built-in gazetteer and tidies the place when you leave the field. Off keeps the place as typed; it must still have the Locality, Region, Country form."
        >
          <Check k="general.checkPlaceNames" text="Check place names" />
        </PrefRow>
        <PrefRow
          label="Upon Death of Either Spouse:"
          hint="When a death is entered, that person's Ongoing relationships become Deceased in the same change (one Undo). Divorced, Separated and other statuses are kept."
        >
          <Check k="general.relationshipDeceased" text="Change relationship status to Deceased" />
        </PrefRow>
        <PrefRow label="Portrait:">
          <Check k="general.cropPortrait" text="Crop to make picture fit the frame" />
        </PrefRow>
        <PrefRow label="Use Fastfields for:" hint="Suggest earlier entries while typing in these fields.">
          <Check k="general.fastfields.name" text="Name" />
          <Check k="general.fastfields.sourceTitles" text="Source titles" />
          <Check k="general.fastfields.place" text="Place" />
          <Check k="general.fastfields.description" text="Description" />
        </PrefRow>
        <PrefRow label="Display Data Linked to Fact:" hint="Show a fact's notes and media under its fields in the fact editor.">
          <Check k="general.factLinked.media" text="Media" />
          <Check k="general.factLinked.notes" text="Notes" />
        </PrefRow>
        <PrefRow label="Display Media:">
          <Check k="general.mediaCaption" text="With caption instead of filename" />
        </PrefRow>
      </PrefCard>
    </>
  );
}

const HOME_COUNTRIES = [
  "Australia", "Canada", "England", "France", "Germany", "Ireland", "Italy", "Netherlands",
  "New Zealand", "Scotland", "United Kingdom", "USA", "Wales",
];

function DatesTab() {
  const editing = useEditing();
  const { values, treeOpen } = editing;
  const countries = useId();
  const example = displayDate(EXAMPLE_DATE, datePreferences((key) => values[key]));
  return (
    <>
      <PrefCard title="Dates">
        <PrefRow
          label="Date Display Format:"
          hint="Only changes how dates look; stored dates are never rewritten, and every style reads back as the same date when edited. A numeric month is used for full dates only when the display order matches the input order below (otherwise 05/03 could be read back as 3 May); other dates use the abbreviation."
        >
          <RadioPair k="dates.displayOrder" name="Date display order" />
          <Choice k="dates.dayStyle" label="Day:" />
          <Choice k="dates.monthStyle" label="Month:" shown={{ "03": "03 (numeric)", "3": "3 (numeric)" }} />
          <Choice k="dates.separator" label="Separator:" shown={{ " ": "(space)" }} />
          <output className="pref-example" aria-label="Example date">
            {example}
          </output>
        </PrefRow>
        <PrefRow
          label="Date Input Format:"
          hint="How numbers you type are read: with Day Month Year, 4/12/1920 is 04 Dec 1920. A date typed with a month name is never ambiguous."
        >
          <RadioPair k="dates.inputOrder" name="Date input order" />
        </PrefRow>
        <PrefRow
          label="Double Dates Cutoff Year:"
          hint={treeHint(
            "Usually 1752 (1582 outside Britain and its colonies); 0 turns it off. The practice of writing double dates (1718/19) resulted from the switch from the Julian to the Gregorian calendar: a date you type from 1 January to 24 March of an earlier year is given both years. Dates already stored are never changed. ",
            treeOpen,
          )}
        >
          <NumberBox k="dates.doubleDateCutoff" name="Double dates cutoff year" />
        </PrefRow>
        <PrefRow
          label="Ancient Date Notation:"
          hint="The suffix for years before Christ (44 B.C.), and for years before 100 A.D. so they cannot be mistaken for a day."
        >
          <Choice k="dates.ancient" name="Ancient date notation" shown={{ "BC & AD": "B.C. & A.D." }} />
        </PrefRow>
        <PrefRow label="Fact Labels:" hint="The words shown before qualified dates in Kivora and printed reports.">
          <Choice k="dates.labelAbout" label="About:" />
          <Choice k="dates.labelBefore" label="Before:" />
          <Choice k="dates.labelAfter" label="After:" />
          <Choice k="dates.labelBetween" label="Between:" />
          <Choice k="dates.labelEstimated" label="Estimated:" />
          <Choice k="dates.labelCalculated" label="Calculated:" />
        </PrefRow>
      </PrefCard>
      <PrefCard title="Names">
        <PrefRow
          label="Name Index Options:"
          hint="How the People index lists names. AKA is the nickname or an Also Known As fact; additional entries also list alternate names. Married names use the first spouse in spouse order. Stored names are not changed."
        >
          <Check k="names.akaAfterMiddle" text="Use AKA if available after middle name" />
          <Check k="names.akaAsEntry" text="Use AKA if available as an additional entry" />
          <Check k="names.useTitles" text="Use titles if available" />
          <Check k="names.marriedNameForFemales" text="Use married name for females" />
          <Check k="names.uppercaseSurnames" text="Show family names in capitals" />
        </PrefRow>
      </PrefCard>
      <PrefCard title="Places">
        <PrefRow
          label="Home Country:"
          hint={treeHint(
            "The country name is left out when places are shown in facts lists, family details and tooltips; editors and stored places keep it. ",
            treeOpen,
          )}
        >
          <input
            type="text"
            aria-label="Home country"
            placeholder="None"
            list={countries}
            value={String(values["places.homeCountry"])}
            disabled={!treeOpen}
            onChange={(event) => editing.set("places.homeCountry", event.target.value)}
          />
          <datalist id={countries}>
            {HOME_COUNTRIES.map((country) => (
              <option key={country} value={country} />
            ))}
          </datalist>
        </PrefRow>
      </PrefCard>
    </>
  );
}

function WarningsTab() {
  return (
    <>
      <PrefCard title="Warnings and alerts">
        <PrefRow
          label="Warnings:"
          hint="Dates that clash with parents' or children's records, such as a child born before a parent was old enough or after a parent died."
        >
          <Check k="warnings.nonCritical" text="Show for non-critical errors" />
        </PrefRow>
        <PrefRow
          label="Alerts:"
          hint="Information alerts: how an ambiguous numeric date was read, a double year added, relationships marked Deceased."
        >
          <Check k="warnings.unlikelyDates" text="Show for unlikely birth, death and marriage dates" />
          <Check k="warnings.infoAlerts" text="Show information alerts" />
        </PrefRow>
        <PrefRow label="Indicators:" hint="Marks a place whose country is not in the built-in gazetteer.">
          <Check k="warnings.unrecognizedPlace" text="Show unrecognized place name" />
        </PrefRow>
        <PrefRow label="Prompts:" hint="Off: Tools → Sort Children sorts at once (still one change you can undo).">
          <Check k="warnings.sortChildren" text="Show when sorting children in the family view" />
          <Check k="warnings.backupReminder" text="Show backup reminder before critical operations" />
        </PrefRow>
      </PrefCard>
      <PrefCard title="Limits">
        <PrefRow label="Limits:" hint="The ages the date warnings use.">
          <NumberBox k="warnings.maxAge" label="Age at death over:" />
          <NumberBox k="warnings.minParentAge" label="Parent younger than:" />
          <NumberBox k="warnings.maxMotherAge" label="Mother older than:" />
          <NumberBox k="warnings.maxFatherAge" label="Father older than:" />
          <NumberBox k="warnings.minMarriageAge" label="Married younger than:" />
        </PrefRow>
      </PrefCard>
      <p className="pref-note">
        A date that triggers a warning is not saved straight away: Kivora names the person and fact, lists the problems and
        asks. Cancel saves nothing; Save Anyway saves it as one change you can undo. Warnings never forbid a change: genealogy
        is full of real exceptions.
      </p>
    </>
  );
}

// --- The dialog -----------------------------------------------------------------------------

function useLaunchPreferences(): [LaunchPreferences | null, (next: LaunchPreferences) => void] {
  const [launch, setLaunch] = useState<LaunchPreferences | null>(null);
  useEffect(() => {
    if (!backendAvailable) return;
    let current = true;
    invoke<LaunchPreferences>("launch_preferences").then(
      (reply) => {
        if (current && reply && typeof reply === "object") setLaunch(reply);
      },
      () => {},
    );
    return () => {
      current = false;
    };
  }, []);
  return [launch, setLaunch];
}

export function OptionsDialog({ treeOpen, onClose, onSaved }: { treeOpen: boolean; onClose: () => void; onSaved?: () => void }) {
  const modern = useModernLook();
  const [tab, setTab] = useState<TabId>("general");
  const [values, setValues] = useState<Working>(allPreferences);
  const [drafts, setDrafts] = useState<Partial<Record<PreferenceKey, string>>>({});
  const [launch, setLaunch] = useLaunchPreferences();
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const mounted = useRef(true);
  useEffect(
    () => () => {
      mounted.current = false;
    },
    [],
  );

  const set = (key: PreferenceKey, value: PreferenceValue) => setValues((old) => ({ ...old, [key]: value }));
  const setDraft = (key: PreferenceKey, text: string | undefined) =>
    setDrafts((old) => {
      const next = { ...old };
      if (text === undefined) delete next[key];
      else next[key] = text;
      return next;
    });
  // The values with every box still being typed in rounded and clamped.
  const committed = (base: Working): Working => {
    const next = { ...base };
    for (const [key, text] of Object.entries(drafts) as [PreferenceKey, string][]) {
      const value = numberBoxValue(text, boxRange(key));
      if (value !== undefined) next[key] = value;
    }
    return next;
  };
  const commit = (key: PreferenceKey) => {
    const text = drafts[key];
    if (text === undefined) return;
    const value = numberBoxValue(text, boxRange(key));
    if (value !== undefined) set(key, value);
    setDraft(key, undefined);
  };

  const chooseFolder = (key: PreferenceKey) => {
    invoke<string | null>("choose_folder").then(
      (folder) => {
        if (mounted.current && folder) set(key, folder);
      },
      (failure) => mounted.current && setError(failureText(failure)),
    );
  };

  const changeLaunch = (field: keyof LaunchPreferences, value: boolean) => {
    if (!launch) return;
    const next = { ...launch, [field]: value };
    if (field === "check_for_updates") next.updates_prompted = true;
    if (field === "share_usage_statistics" || field === "send_crash_reports") next.privacy_prompted = true;
    setLaunch(next);
  };

  const restoreDefaults = () => {
    setValues((old) => {
      const next = { ...old };
      for (const key of tabKeys(tab)) {
        if (preferenceScope(key) === "user" || treeOpen) next[key] = preferenceDefault(key);
      }
      return next;
    });
    setDrafts({});
  };

  const save = async () => {
    const edited = committed(values);
    setValues(edited);
    setDrafts({});
    setBusy(true);
    setError(null);
    try {
      const current = allPreferences();
      const changed = Object.fromEntries(
        PREFERENCE_KEYS.filter((key) => edited[key] !== current[key] && (treeOpen || preferenceScope(key) === "user")).map(
          (key) => [key, edited[key]],
        ),
      );
      if (Object.keys(changed).length > 0) await setPreferences(changed);
      if (launch) await invoke("set_launch_preferences", { preferences: launch });
    } catch (failure) {
      if (mounted.current) {
        setError(failureText(failure));
        setBusy(false);
      }
      return;
    }
    onSaved?.();
    onClose();
  };

  const editing: Editing = { values, set, drafts, setDraft, commit, treeOpen, modern, chooseFolder };
  const actions = (
    <div className="dialog-actions">
      {tab !== "general" && (
        <button type="button" onClick={restoreDefaults}>
          Restore Defaults
        </button>
      )}
      <span className="spacer" />
      <button type="button" disabled={busy} onClick={onClose}>
        Cancel
      </button>
      <button type="button" className="primary" disabled={busy} onClick={() => void save()}>
        OK
      </button>
    </div>
  );

  return (
    <DialogFrame
      title="Options"
      onClose={onClose}
      size="wide"
      className={classes("options-dialog", modern ? "modern" : "classic")}
      footer={actions}
    >
      <EditingContext.Provider value={editing}>
        <LaunchContext.Provider value={launch ? { launch, change: changeLaunch } : null}>
          <Notice error={error} onDismiss={() => setError(null)} />
          <div className="options-layout">
            <div className="options-tabs" role="tablist" aria-orientation={modern ? "vertical" : "horizontal"}>
              {TABS.map((entry) => (
                <button
                  key={entry.id}
                  type="button"
                  role="tab"
                  aria-selected={tab === entry.id}
                  className={classes("options-tab", tab === entry.id && "active")}
                  onClick={() => setTab(entry.id)}
                >
                  {!modern && <ClassicIcon name={entry.icon} />}
                  <span className="options-tab-label">{entry.label}</span>
                  {modern && <small className="options-tab-summary">{entry.summary}</small>}
                </button>
              ))}
            </div>
            <div className="options-pane" role="tabpanel">
              {tab === "general" && <GeneralTab launchLoaded={launch !== null} />}
              {tab === "dates" && <DatesTab />}
              {tab === "warnings" && <WarningsTab />}
            </div>
          </div>
        </LaunchContext.Provider>
      </EditingContext.Provider>
    </DialogFrame>
  );
}
