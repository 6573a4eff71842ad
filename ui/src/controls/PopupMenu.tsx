// A button with a small menu under it.
import { useEffect, useId, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { classes } from "./look";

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
