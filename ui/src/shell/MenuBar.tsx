// The menu bar the page draws itself where the platform has no native one. It draws the model
// it is handed on each render, so labels and enabled states always follow the window.
import { useEffect, useRef, useState, type KeyboardEvent as ReactKeyboardEvent, type ReactNode } from "react";
import { PRODUCT_NAME } from "../format/text";
import type { AppMenu, MenuEntry, MenuItem } from "./commands/commandTable";

const ITEM_SELECTOR = "[role^='menuitem']:not(:disabled)";

// The enabled entries of the list the focus is in (an open submenu's own list included).
function listEntries(list: Element | null): HTMLElement[] {
  if (!list) return [];
  return [...list.querySelectorAll<HTMLElement>(ITEM_SELECTOR)].filter((item) => item.closest("[role='menu']") === list);
}

function moveWithin(list: Element | null, current: Element | null, key: string): void {
  const items = listEntries(list);
  if (items.length === 0) return;
  const index = items.indexOf(current as HTMLElement);
  const next =
    key === "Home"
      ? 0
      : key === "End"
        ? items.length - 1
        : (index + (key === "ArrowDown" ? 1 : -1) + items.length) % items.length;
  items[index === -1 && key === "ArrowUp" ? items.length - 1 : next].focus();
}

function EntryRow({
  entry,
  inSubmenu,
  openSubmenu,
  setOpenSubmenu,
  choose,
}: {
  entry: MenuEntry;
  inSubmenu: boolean;
  openSubmenu: string | null;
  setOpenSubmenu: (id: string | null) => void;
  choose: (entry: MenuEntry) => void;
}) {
  const checkable = entry.checked !== undefined;
  const content = (
    <>
      {entry.checked && (
        <span className="menu-bar-check" aria-hidden="true">
          ✓
        </span>
      )}
      <span className="menu-bar-label">{entry.label}</span>
      {entry.note && <small className="menu-bar-note"> {entry.note}</small>}
    </>
  );
  if (entry.submenu) {
    const open = openSubmenu === entry.id;
    return (
      <div
        className="menu-bar-submenu-host"
        onPointerEnter={() => !entry.disabled && setOpenSubmenu(entry.id)}
        onPointerLeave={() => setOpenSubmenu(null)}
      >
        <button
          type="button"
          role="menuitem"
          aria-haspopup="menu"
          aria-expanded={open}
          className="menu-bar-entry"
          disabled={entry.disabled}
          onClick={() => setOpenSubmenu(open ? null : entry.id)}
        >
          {content}
          <span className="menu-bar-arrow" aria-hidden="true">
            ▸
          </span>
        </button>
        {open && (
          <div role="menu" aria-label={entry.label} className="menu-bar-list menu-bar-sublist">
            <MenuList items={entry.submenu} inSubmenu openSubmenu={null} setOpenSubmenu={() => {}} choose={choose} />
          </div>
        )}
      </div>
    );
  }
  return (
    <button
      type="button"
      role={checkable ? "menuitemcheckbox" : "menuitem"}
      aria-checked={checkable ? entry.checked : undefined}
      className="menu-bar-entry"
      disabled={entry.disabled}
      onPointerEnter={() => !inSubmenu && setOpenSubmenu(null)}
      onClick={() => choose(entry)}
    >
      {content}
      {!inSubmenu && entry.shortcut && <span className="menu-bar-shortcut">{entry.shortcut}</span>}
    </button>
  );
}

function MenuList(props: {
  items: readonly MenuItem[];
  inSubmenu: boolean;
  openSubmenu: string | null;
  setOpenSubmenu: (id: string | null) => void;
  choose: (entry: MenuEntry) => void;
}) {
  return props.items.map((item, index) =>
    item === "separator" ? (
      <hr key={`separator-${index}`} role="separator" className="menu-bar-separator" />
    ) : (
      <EntryRow key={item.id} entry={item} {...props} />
    ),
  );
}

export function MenuBar({ menus, trailing }: { menus: readonly AppMenu[]; trailing?: ReactNode }) {
  const [openIndex, setOpenIndex] = useState<number | null>(null);
  const [openSubmenu, setOpenSubmenu] = useState<string | null>(null);
  const bar = useRef<HTMLDivElement>(null);
  const buttons = useRef<(HTMLButtonElement | null)[]>([]);
  const returnFocus = useRef<HTMLElement | null>(null);
  const focusFirstEntry = useRef(false);

  const open = (index: number | null, focusEntry = false) => {
    if (index !== null && openIndex === null) {
      const active = document.activeElement as HTMLElement | null;
      const remember = active && active !== document.body && !bar.current?.contains(active);
      returnFocus.current = remember ? active : null;
    }
    focusFirstEntry.current = focusEntry;
    setOpenSubmenu(null);
    setOpenIndex(index);
  };

  useEffect(() => {
    if (openIndex === null || !focusFirstEntry.current) return;
    focusFirstEntry.current = false;
    listEntries(bar.current?.querySelector("[role='menu']") ?? null)[0]?.focus();
  }, [openIndex]);

  useEffect(() => {
    if (openIndex === null) return;
    const outside = (event: PointerEvent) => {
      if (!bar.current?.contains(event.target as Node)) setOpenIndex(null);
    };
    const escape = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      if (bar.current?.contains(document.activeElement)) buttons.current[openIndex]?.focus();
      setOpenIndex(null);
    };
    document.addEventListener("pointerdown", outside);
    document.addEventListener("keydown", escape);
    return () => {
      document.removeEventListener("pointerdown", outside);
      document.removeEventListener("keydown", escape);
    };
  }, [openIndex]);

  const choose = (entry: MenuEntry) => {
    const button = openIndex === null ? null : buttons.current[openIndex];
    setOpenIndex(null);
    const back = returnFocus.current;
    (back?.isConnected ? back : button)?.focus();
    if (!entry.disabled) entry.run();
  };

  const neighbour = (index: number, step: number) => (index + step + menus.length) % menus.length;

  const onButtonKey = (event: ReactKeyboardEvent, index: number) => {
    if (event.key === "ArrowDown") {
      event.preventDefault();
      if (openIndex === index) listEntries(bar.current?.querySelector("[role='menu']") ?? null)[0]?.focus();
      else open(index, true);
    } else if (event.key === "ArrowRight" || event.key === "ArrowLeft") {
      event.preventDefault();
      const next = neighbour(index, event.key === "ArrowRight" ? 1 : -1);
      buttons.current[next]?.focus();
      if (openIndex !== null) open(next);
    }
  };

  const onMenuKey = (event: ReactKeyboardEvent) => {
    const list = (event.target as Element).closest("[role='menu']");
    if (["ArrowDown", "ArrowUp", "Home", "End"].includes(event.key)) {
      event.preventDefault();
      event.stopPropagation();
      moveWithin(list, event.target as Element, event.key);
    } else if ((event.key === "ArrowRight" || event.key === "ArrowLeft") && openIndex !== null) {
      if (list?.classList.contains("menu-bar-sublist")) return;
      event.preventDefault();
      event.stopPropagation();
      const next = neighbour(openIndex, event.key === "ArrowRight" ? 1 : -1);
      open(next, true);
    }
  };

  return (
    <div ref={bar} role="menubar" aria-label="Application menus" className="menu-bar">
      {menus.map((menu, index) => (
        <div key={menu.label} className="menu-bar-menu">
          <button
            ref={(element) => {
              buttons.current[index] = element;
            }}
            type="button"
            role="menuitem"
            aria-haspopup="menu"
            aria-expanded={openIndex === index}
            className={openIndex === index ? "menu-bar-button open" : "menu-bar-button"}
            onClick={() => open(openIndex === index ? null : index)}
            onPointerEnter={() => openIndex !== null && openIndex !== index && open(index)}
            onKeyDown={(event) => onButtonKey(event, index)}
          >
            {menu.label}
          </button>
          {openIndex === index && (
            <div role="menu" aria-label={menu.label} className="menu-bar-list" onKeyDown={onMenuKey}>
              <MenuList items={menu.items} inSubmenu={false} openSubmenu={openSubmenu} setOpenSubmenu={setOpenSubmenu} choose={choose} />
            </div>
          )}
        </div>
      ))}
      <span className="menu-bar-trailing">{trailing ?? `${PRODUCT_NAME} · local tree`}</span>
    </div>
  );
}
