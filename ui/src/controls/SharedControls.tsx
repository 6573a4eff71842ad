// The controls nearly every view is built of. They hold no data of their own; the calling
// view gives each its content. Most of them draw differently in the modern and the classic
// look, read live so a change of look redraws them at once.
import { useEffect, useId, useRef, useState, type KeyboardEvent, type ReactNode, type RefObject } from "react";
import { failureText, invoke } from "../backend/bridge";
import { CLASSIC_ICONS, CLASSIC_OUTLINE, ICON_PATHS, type ClassicDrawing, type ClassicIconName, type IconName } from "./icons";
import { usePreference } from "../prefs/settingsStore";

export function useModernLook(): boolean {
  return usePreference("general.interface")[0] === "modern";
}

export function classes(...names: (string | false | null | undefined)[]): string {
  return names.filter(Boolean).join(" ");
}

// --- Drawings -------------------------------------------------------------------------------

export function Icon({ name, path, className }: { name?: IconName; path?: string; className?: string }) {
  return (
    <svg
      className={classes("modern-icon", className)}
      viewBox="0 0 24 24"
      width="16"
      height="16"
      aria-hidden="true"
      focusable="false"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.65}
      strokeLinecap="round"
      strokeLinejoin="round"
    >
      <path d={path ?? (name ? ICON_PATHS[name] : "")} />
    </svg>
  );
}

export type Sex = "male" | "female" | "unknown";

export function Silhouette({ sex, size = 40 }: { sex: string | null | undefined; size?: number }) {
  const kind: Sex = sex === "male" || sex === "M" ? "male" : sex === "female" || sex === "F" ? "female" : "unknown";
  return (
    <svg className={classes("silhouette", kind)} viewBox="0 0 40 46" width={size} height={size * 1.15} aria-hidden="true">
      <rect className="silhouette-back" width="40" height="46" rx="3" />
      <circle className="silhouette-figure" cx="20" cy="17" r="9" />
      <path className="silhouette-figure" d="M4 46c0-10 7-17 16-17s16 7 16 17z" />
    </svg>
  );
}

export function ClassicIcon({ name }: { name: ClassicIconName }) {
  const drawing: ClassicDrawing = CLASSIC_ICONS[name];
  return (
    <svg className="classic-icon" viewBox="0 0 24 24" width="22" height="22" aria-hidden="true" focusable="false">
      <path
        d={drawing.path}
        fill={drawing.fill ?? "none"}
        stroke={CLASSIC_OUTLINE}
        strokeWidth={drawing.fill ? 1.2 : 1.8}
        strokeLinecap="round"
        strokeLinejoin="round"
      />
    </svg>
  );
}

// --- Frames and blocks ----------------------------------------------------------------------

export function Card({ title, actions, children }: { title?: ReactNode; actions?: ReactNode; children?: ReactNode }) {
  return (
    <section className="card">
      {(title || actions) && (
        <div className="panel-heading">
          {title && <h3>{title}</h3>}
          {actions}
        </div>
      )}
      {children}
    </section>
  );
}

export function Field({ label, hint, children }: { label: ReactNode; hint?: ReactNode; children?: ReactNode }) {
  return (
    <label className="field">
      <span className="field-label">{label}</span>
      {children}
      {hint && <small className="hint">{hint}</small>}
    </label>
  );
}

export function Notice({ error, onDismiss, children }: { error?: string | null; onDismiss?: () => void; children?: ReactNode }) {
  const modern = useModernLook();
  if (error) {
    return (
      <div className="error" role="alert">
        <span>{error}</span>
        {onDismiss && (
          <button type="button" className="notice-dismiss" aria-label="Dismiss message" title="Dismiss" onClick={onDismiss}>
            {modern ? <Icon name="close" /> : "×"}
          </button>
        )}
      </div>
    );
  }
  if (children === undefined || children === null || children === false) return null;
  return (
    <p className="hint" role="status">
      {children}
    </p>
  );
}

export function EmptyState({ title, text }: { title: ReactNode; text?: ReactNode }) {
  return (
    <div className="empty-state">
      <strong>{title}</strong>
      {text && <p>{text}</p>}
    </div>
  );
}

export function Pane({ title, tools, className, children }: { title?: ReactNode; tools?: ReactNode; className?: string; children?: ReactNode }) {
  return (
    <section className={classes("pane", className)}>
      {(title || tools) && (
        <header className="pane-head">
          {title && <h3>{title}</h3>}
          <div className="pane-tools">{tools}</div>
        </header>
      )}
      {children}
    </section>
  );
}

export function OptionGroup({ legend, className, children }: { legend: string; className?: string; children?: ReactNode }) {
  const modern = useModernLook();
  if (!modern) {
    return (
      <fieldset className={classes("option-group", className)}>
        <legend>{legend}</legend>
        {children}
      </fieldset>
    );
  }
  const text = sentenceCase(legend);
  return (
    <details className={classes("option-group", className)} open>
      <summary>{text}</summary>
      <fieldset>
        <legend>{text}</legend>
        {children}
      </fieldset>
    </details>
  );
}

// --- The dialog frame -----------------------------------------------------------------------

export type DialogSize = "narrow" | "wide";

// Shows a native dialog as modal while mounted. Escape asks the owner through `onClose` instead
// of closing by itself, so a dialog with unsaved work can decide; on unmount the focus goes back
// to where it was when the dialog was first drawn (taken then, before a field of it autofocuses).
export function useModalDialog(onClose: () => void): RefObject<HTMLDialogElement | null> {
  const dialog = useRef<HTMLDialogElement>(null);
  const close = useRef(onClose);
  close.current = onClose;
  const [opener] = useState(() => (document.activeElement instanceof HTMLElement ? document.activeElement : null));

  useEffect(() => {
    const element = dialog.current;
    if (element && !element.open) element.showModal?.();
    const cancel = (event: Event) => {
      event.preventDefault();
      close.current();
    };
    element?.addEventListener("cancel", cancel);
    return () => {
      element?.removeEventListener("cancel", cancel);
      if (element?.open) element.close();
      opener?.focus();
    };
  }, [opener]);
  return dialog;
}

export function DialogFrame({
  title,
  onClose,
  size,
  className,
  children,
}: {
  title: string;
  onClose: () => void;
  size?: DialogSize;
  className?: string;
  children?: ReactNode;
}) {
  const modern = useModernLook();
  const dialog = useModalDialog(onClose);
  const titleId = useId();

  return (
    <dialog ref={dialog} className={classes("dialog-frame", size, className)} aria-labelledby={titleId}>
      <div className="dialog-heading">
        <h2 id={titleId} className="dialog-title">
          {title}
        </h2>
        <button type="button" className="dialog-close" aria-label="Close dialog" title="Close (Escape)" onClick={onClose}>
          {modern ? <Icon name="close" /> : "×"}
        </button>
      </div>
      <div className="dialog-body">{children}</div>
    </dialog>
  );
}

// --- Bars and buttons -----------------------------------------------------------------------

export interface SubNavTab {
  id: string;
  label: ReactNode;
}

export function SubNav({
  onBack,
  onForward,
  tabs = [],
  active,
  onTab,
  centre,
  actions,
  ariaLabel,
}: {
  onBack?: () => void;
  onForward?: () => void;
  tabs?: readonly SubNavTab[];
  active?: string;
  onTab?: (id: string) => void;
  centre?: ReactNode;
  actions?: ReactNode;
  ariaLabel?: string;
}) {
  const modern = useModernLook();
  return (
    <nav className="subnav no-print" aria-label={ariaLabel}>
      <div className="subnav-history">
        <button type="button" aria-label="Navigate Back" title="Navigate Back" disabled={!onBack} onClick={onBack}>
          {modern ? <Icon name="back" /> : "‹"}
        </button>
        <button type="button" aria-label="Navigate Forward" title="Navigate Forward" disabled={!onForward} onClick={onForward}>
          {modern ? <Icon name="forward" /> : "›"}
        </button>
      </div>
      <div className="subnav-tabs" role="tablist">
        {tabs.map((tab) => (
          <button
            key={tab.id}
            type="button"
            role="tab"
            aria-selected={tab.id === active}
            className={classes("subnav-tab", tab.id === active && "active")}
            onClick={() => onTab?.(tab.id)}
          >
            {tab.label}
          </button>
        ))}
      </div>
      <div className="subnav-centre">{centre}</div>
      <div className="subnav-actions">{actions}</div>
    </nav>
  );
}

export function ToolAction({
  icon,
  label,
  tooltip,
  onClick,
  disabled,
}: {
  icon?: IconName;
  label: string;
  tooltip?: string;
  onClick?: () => void;
  disabled?: boolean;
}) {
  return (
    <button type="button" className="tool-action" title={tooltip ?? label} onClick={onClick} disabled={disabled}>
      {icon && <Icon name={icon} />}
      <span>{label}</span>
    </button>
  );
}

// --- Popup menu -----------------------------------------------------------------------------

export interface MenuItem {
  label: string;
  action: () => void;
  checked?: boolean;
  disabled?: boolean;
}

export type MenuEntry = "separator" | MenuItem;

function enabledIndexes(entries: readonly MenuEntry[]): number[] {
  return entries.flatMap((entry, index) => (entry !== "separator" && !entry.disabled ? [index] : []));
}

// A button with a small menu under it, worked by pointer or by keys: Enter or Arrow Down opens
// it on its first enabled entry, the arrows move, Escape closes it and gives the focus back.
export function PopupMenu({
  content,
  tooltip,
  ariaLabel,
  entries,
  className,
  disabled,
  align = "left",
  contextMenu,
}: {
  content: ReactNode;
  tooltip?: string;
  ariaLabel?: string;
  entries: readonly MenuEntry[];
  className?: string;
  disabled?: boolean;
  align?: "left" | "right";
  contextMenu?: boolean;
}) {
  const [open, setOpen] = useState(false);
  const [focused, setFocused] = useState(-1);
  const holder = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const items = useRef<(HTMLButtonElement | null)[]>([]);
  const menuId = useId();

  const openAt = (index: number) => {
    setOpen(true);
    setFocused(index);
  };
  const closeMenu = (refocus: boolean) => {
    setOpen(false);
    setFocused(-1);
    if (refocus) button.current?.focus();
  };

  useEffect(() => {
    if (!open) return;
    const outside = (event: MouseEvent) => {
      if (!holder.current?.contains(event.target as Node)) closeMenu(false);
    };
    document.addEventListener("mousedown", outside);
    return () => document.removeEventListener("mousedown", outside);
  }, [open]);

  useEffect(() => {
    if (open && focused >= 0) items.current[focused]?.focus();
  }, [open, focused]);

  const onButtonKey = (event: KeyboardEvent) => {
    if (event.key !== "Enter" && event.key !== "ArrowDown") return;
    event.preventDefault();
    openAt(enabledIndexes(entries)[0] ?? -1);
  };

  const onMenuKey = (event: KeyboardEvent) => {
    const enabled = enabledIndexes(entries);
    const at = enabled.indexOf(focused);
    if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      closeMenu(true);
    } else if (event.key === "ArrowDown" && enabled.length > 0) {
      event.preventDefault();
      setFocused(enabled[(at + 1) % enabled.length]);
    } else if (event.key === "ArrowUp" && enabled.length > 0) {
      event.preventDefault();
      setFocused(enabled[(at - 1 + enabled.length) % enabled.length]);
    } else if (event.key === "Tab") {
      closeMenu(false);
    }
  };

  const choose = (entry: MenuItem) => {
    if (entry.disabled) return;
    closeMenu(true);
    entry.action();
  };

  return (
    <div ref={holder} className={classes("popup-menu", className)}>
      <button
        ref={button}
        type="button"
        title={tooltip}
        aria-label={ariaLabel}
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={open ? menuId : undefined}
        disabled={disabled}
        onClick={() => (open ? closeMenu(false) : openAt(-1))}
        onKeyDown={onButtonKey}
        onContextMenu={
          contextMenu
            ? (event) => {
                event.preventDefault();
                openAt(-1);
              }
            : undefined
        }
      >
        {content}
      </button>
      {open && (
        <div id={menuId} role="menu" className={classes("popup-menu-list", align)} onKeyDown={onMenuKey}>
          {entries.map((entry, index) =>
            entry === "separator" ? (
              <div key={index} role="separator" className="popup-menu-separator" />
            ) : (
              <button
                key={index}
                ref={(element) => {
                  items.current[index] = element;
                }}
                type="button"
                role={entry.checked === undefined ? "menuitem" : "menuitemcheckbox"}
                aria-checked={entry.checked}
                aria-disabled={entry.disabled || undefined}
                className={classes("popup-menu-item", entry.disabled && "disabled")}
                tabIndex={-1}
                onClick={() => choose(entry)}
              >
                <span className="popup-menu-check">{entry.checked ? "✓" : ""}</span>
                <span>{entry.label}</span>
              </button>
            ),
          )}
        </div>
      )}
    </div>
  );
}

// --- Path field -----------------------------------------------------------------------------

export function PathField({
  label,
  hint,
  value,
  onChange,
  kind,
  save = false,
  autoFocus,
}: {
  label: string;
  hint?: ReactNode;
  value: string;
  onChange: (path: string) => void;
  kind: string;
  save?: boolean;
  autoFocus?: boolean;
}) {
  const [choosing, setChoosing] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const browse = async () => {
    setChoosing(true);
    setError(null);
    try {
      const path = await invoke<string | null>("choose_path", { kind, save });
      if (path) onChange(path);
    } catch (failure) {
      setError(failureText(failure));
    } finally {
      setChoosing(false);
    }
  };
  return (
    <>
      <Field label={label} hint={hint}>
        <span className="path-field">
          <input type="text" required value={value} autoFocus={autoFocus} onChange={(event) => onChange(event.target.value)} />
          <button type="button" aria-label={`Browse for ${label}`} disabled={choosing} onClick={() => void browse()}>
            Browse…
          </button>
        </span>
      </Field>
      <Notice error={error} />
    </>
  );
}

// --- Zoom -----------------------------------------------------------------------------------

export const FIT_WIDTH = 0;

// The zoom one step in or out from `zoom` (0 is fit width); put when there is no step further.
export function stepZoom(zoom: number, steps: readonly number[], direction: "in" | "out"): number {
  if (zoom === FIT_WIDTH) return direction === "in" ? 100 : 75;
  if (direction === "in") return steps.find((step) => step > zoom) ?? zoom;
  return [...steps].reverse().find((step) => step < zoom) ?? zoom;
}

export function ZoomControl({ zoom, steps, onZoom }: { zoom: number; steps: readonly number[]; onZoom: (zoom: number) => void }) {
  const fit = zoom === FIT_WIDTH;
  return (
    <div className="zoom-control" role="group" aria-label="Preview zoom">
      <button
        type="button"
        aria-label="Zoom out"
        title="Zoom out"
        disabled={!fit && zoom <= steps[0]}
        onClick={() => onZoom(stepZoom(zoom, steps, "out"))}
      >
        <Icon name="zoom-out" />
      </button>
      <select aria-label="Zoom" value={zoom} onChange={(event) => onZoom(Number(event.target.value))}>
        <option value={FIT_WIDTH}>Fit width</option>
        {steps.map((step) => (
          <option key={step} value={step}>
            {step}%
          </option>
        ))}
        {!fit && !steps.includes(zoom) && <option value={zoom}>{zoom}%</option>}
      </select>
      <button
        type="button"
        aria-label="Zoom in"
        title="Zoom in"
        disabled={!fit && zoom >= steps[steps.length - 1]}
        onClick={() => onZoom(stepZoom(zoom, steps, "in"))}
      >
        <Icon name="zoom-in" />
      </button>
      <button type="button" aria-pressed={fit} onClick={() => onZoom(FIT_WIDTH)}>
        Fit width
      </button>
    </div>
  );
}

// --- Texts and entry fields -----------------------------------------------------------------

export const PRODUCT_NAME = "Kivora";

// "Default Location for New Tree File:" becomes "Default location for new tree file:"; the
// first word, the product name and words of more capitals (GEDCOM, AKA) keep theirs.
export function sentenceCase(text: string): string {
  return text
    .split(" ")
    .map((word, index) => {
      if (index === 0 || !/^\p{Lu}\p{Ll}+\P{L}*$/u.test(word) || word.startsWith(PRODUCT_NAME)) return word;
      return word.toLowerCase();
    })
    .join(" ");
}

export interface EntryFeedbackState {
  error?: string | null;
  hint?: string | null;
  note?: string | null;
  unrecognized?: boolean;
}

export function EntryFeedback({ state }: { state: EntryFeedbackState }) {
  if (state.error) {
    return (
      <div className="entry-error" role="alert">
        {state.error}
      </div>
    );
  }
  return (
    <>
      {state.hint && <div className="entry-hint" role="status">{`✓ ${state.hint}`}</div>}
      {state.note && <div className="entry-note" role="status">{`ℹ ${state.note}`}</div>}
      {state.unrecognized && (
        <div className="entry-unrecognized" role="status" title="No country in this place name is in the built-in gazetteer">
          ? Place not recognized
        </div>
      )}
    </>
  );
}

// Numbers the requests of a field that asks the back end about what the user typed, so that a
// late answer to an earlier text is dropped.
export class RequestSequence {
  private latest = 0;
  private valid = 0;
  private mounted = true;
  private shown: unknown;

  begin(): number {
    this.latest += 1;
    return this.latest;
  }

  invalidate(): void {
    this.valid = this.latest;
  }

  superseded(request: number): boolean {
    return request !== this.latest || request <= this.valid;
  }

  // Kept up to date by the field: whether it is mounted and what it shows.
  track(mounted: boolean, shown: unknown): void {
    this.mounted = mounted;
    this.shown = shown;
  }

  showing(value: unknown): boolean {
    return this.mounted && Object.is(this.shown, value);
  }
}

// Opens the browser's print dialog for the whole page; the style sheet hides the window frame.
export function printPage(): void {
  globalThis.print?.();
}
