// The Color Coding menu of a person: colours for the person, all their ancestors in one or four
// colours, or all their descendants; the tree's lists then mark everyone a code reaches.
import { useEffect, useRef, useState, type RefObject } from "react";
import { failureText, invoke, useCommandQuery } from "../backend/bridge";
import type { ColorCode, ColorScheme, FilterColor } from "../backend/records";
import { Icon } from "../controls/Icon";
import { classes, useModernLook } from "../controls/look";
import { Notice } from "../controls/Notice";
import { codingLabel, colorSwatch, FILTER_COLORS } from "../format/filterColors";
import type { ColorCodingMenuProps } from "../records/indexFilter";
import { ANCESTOR_PRESETS } from "./filterLists";
import "./filters.css";

const sameColors = (a: readonly FilterColor[], b: readonly FilterColor[]) => a.length === b.length && a.every((color, index) => color === b[index]);

// The popup closes on a click outside it and on Escape.
function usePopupClose(open: boolean, holder: RefObject<HTMLElement | null>, close: () => void) {
  useEffect(() => {
    if (!open) return undefined;
    const outside = (event: MouseEvent) => {
      if (!holder.current?.contains(event.target as Node)) close();
    };
    const escape = (event: KeyboardEvent) => {
      if (event.key === "Escape") close();
    };
    document.addEventListener("mousedown", outside);
    document.addEventListener("keydown", escape);
    return () => {
      document.removeEventListener("mousedown", outside);
      document.removeEventListener("keydown", escape);
    };
  }, [open, holder, close]);
}

function Swatch({ color, checked, label, onClick, role = "checkbox" }: { color: FilterColor; checked: boolean; label?: string; onClick: () => void; role?: "checkbox" | "radio" }) {
  return (
    <button type="button" role={role} aria-checked={checked} aria-label={label ?? codingLabel(color)} title={label ?? codingLabel(color)} className={classes("color-swatch", checked && "checked")} style={{ background: colorSwatch(color) }} onClick={onClick} />
  );
}

function useColorCodes(revision: number, enabled: boolean) {
  const query = useCommandQuery<ColorCode[]>("color_codes", {}, revision, enabled);
  const [latest, setLatest] = useState<ColorCode[] | null>(null);
  useEffect(() => setLatest(null), [query.data]);
  return { codes: latest ?? query.data ?? [], setCodes: setLatest, error: query.error };
}

export function ColorCodingMenu({ personId, name, revision, onChanged, disabled }: ColorCodingMenuProps) {
  const modern = useModernLook();
  const [open, setOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const holder = useRef<HTMLDivElement>(null);
  const { codes, setCodes, error: loadError } = useColorCodes(revision, open);
  usePopupClose(open, holder, () => setOpen(false));
  const code = (scheme: ColorScheme) => codes.find((candidate) => candidate.personId === personId && candidate.scheme === scheme);
  const run = async (task: () => Promise<ColorCode[] | null>) => {
    setBusy(true);
    setError(null);
    try {
      const result = await task();
      if (result) setCodes(result);
      onChanged();
    } catch (failure) {
      setError(failureText(failure));
    } finally {
      setBusy(false);
    }
  };
  const send = (scheme: ColorScheme, colors: readonly FilterColor[], includeDescendants = code(scheme)?.includeDescendants ?? false) =>
    void run(() => invoke<ColorCode[]>("set_color_code", { personId, scheme, colors, includeDescendants }));
  // The popup closes at once; a failure opens it again so that its message is seen.
  const clearAll = () => {
    setOpen(false);
    void run(async () => {
      try {
        await invoke("clear_all_colors");
      } catch (failure) {
        setOpen(true);
        throw failure;
      }
      return [];
    });
  };
  const own = code("person")?.colors ?? [];
  const toggle = (color: FilterColor) => send("person", own.includes(color) ? own.filter((kept) => kept !== color) : [...own, color], false);
  const oneColor = (scheme: "ancestors" | "descendants", title: string) => (
    <fieldset className="color-coding-group">
      <legend>{title}</legend>
      <div className="color-swatches">
        {FILTER_COLORS.map(({ key }) => (
          <Swatch key={key} role="radio" color={key} checked={code(scheme)?.colors[0] === key} onClick={() => send(scheme, [key])} />
        ))}
        <button type="button" onClick={() => send(scheme, [])}>
          No Color
        </button>
      </div>
      {scheme === "ancestors" && <DescendantsSwitch code={code("ancestors")} onSwitch={(on) => send("ancestors", code("ancestors")!.colors, on)} />}
    </fieldset>
  );
  const four = code("fourColor");
  return (
    <div ref={holder} className="color-coding">
      <button type="button" aria-haspopup="dialog" aria-expanded={open} disabled={disabled || personId === null} onClick={() => setOpen(!open)}>
        {modern ? (
          "Color Coding"
        ) : (
          <>
            <Icon name="palette" /> Color Coding ▾
          </>
        )}
      </button>
      {open && (
        <div role="dialog" aria-label={`Color Coding for ${name}`} className="color-coding-popup">
          <h3>Color Coding for {name}</h3>
          <Notice error={error ?? loadError} onDismiss={() => setError(null)} />
          <fieldset className="color-coding-group">
            <legend>Current Person (up to 8 colors)</legend>
            <div className="color-swatches">
              {FILTER_COLORS.map(({ key }) => (
                <Swatch key={key} color={key} checked={own.includes(key)} onClick={() => toggle(key)} />
              ))}
              <button type="button" disabled={own.length === 0} onClick={() => send("person", [], false)}>
                No Color
              </button>
            </div>
          </fieldset>
          {oneColor("ancestors", "All Ancestors (1 color)")}
          <fieldset className="color-coding-group">
            <legend>All Ancestors (4 colors)</legend>
            <button type="button" disabled={!four} onClick={() => send("fourColor", [])}>
              No Color
            </button>
            {ANCESTOR_PRESETS.map((preset, index) => {
              const label = `Preset ${index + 1}: ${preset.map(codingLabel).join(", ")}`;
              return (
                <button key={label} type="button" role="radio" aria-checked={Boolean(four && sameColors(four.colors, preset))} className="color-preset" title={label} onClick={() => send("fourColor", preset)}>
                  <span className="color-stack">
                    {preset.map((color) => (
                      <span key={color} style={{ background: colorSwatch(color) }} />
                    ))}
                  </span>
                  {label}
                </button>
              );
            })}
            <DescendantsSwitch code={four} onSwitch={(on) => send("fourColor", four!.colors, on)} />
          </fieldset>
          {oneColor("descendants", "All Descendants")}
          <button type="button" disabled={codes.length === 0 || busy} onClick={clearAll}>
            Clear All Colors
          </button>
        </div>
      )}
    </div>
  );
}

function DescendantsSwitch({ code, onSwitch }: { code: ColorCode | undefined; onSwitch: (on: boolean) => void }) {
  return (
    <label>
      <input type="checkbox" disabled={!code} checked={code?.includeDescendants ?? false} onChange={(event) => onSwitch(event.currentTarget.checked)} /> Include ancestors' descendants
    </label>
  );
}
