// The top of a window in the modern look: the tree menu, the four destinations, the breadcrumb,
// the in-page menus, back and forward, find and the theme menu. It holds no command logic of
// its own; every button ends in the window's command table.
import { useEffect, useRef, type ReactNode } from "react";
import { CommandPalette } from "./commands/CommandPalette";
import type { AppMenu, CommandTable } from "./commands/commandTable";
import { classes, Icon, PopupMenu, type MenuEntry as PopupEntry } from "../controls/SharedControls";
import { currentPlatform, pageDialogOpen, type Platform } from "./commands/shortcuts";
import { THEME_LABELS, THEMES, type ThemeBase } from "../prefs/themes";
import "./ModernTopBar.css";

export interface Crumb {
  label: string;
  command?: string;
}

// The crumbs the shell hands the bar: the person on the People workspace's profile, the task
// pages under Home, none elsewhere. `personName` is absent while no person is loaded.
export function breadcrumbFor(workspace: string, peopleSubview: string, personName: string | null): Crumb[] {
  if (workspace === "people" && peopleSubview === "person" && personName !== null) {
    return [{ label: "Tree", command: "view-tree" }, { label: personName }];
  }
  if (workspace === "research") return [{ label: "Home", command: "view-plan" }, { label: "Research tasks" }];
  if (workspace === "migration") return [{ label: "Home", command: "view-plan" }, { label: "Import a tree" }];
  return [];
}

export interface Destination {
  id: string;
  label: string;
  command: string;
  keyHint: string;
}

export const DESTINATIONS: readonly Destination[] = [
  { id: "home", label: "Home", command: "view-plan", keyHint: "1" },
  { id: "tree", label: "Tree", command: "view-tree", keyHint: "2" },
  { id: "library", label: "Library", command: "view-library", keyHint: "3–5" },
  { id: "publish", label: "Publish", command: "view-publish", keyHint: "6" },
];

const DESTINATION_OF_WORKSPACE: Readonly<Record<string, string>> = {
  plan: "home",
  people: "tree",
  sources: "library",
  places: "library",
  media: "library",
  publish: "publish",
};

export function activeDestination(workspace: string): Destination | undefined {
  return DESTINATIONS.find((destination) => destination.id === DESTINATION_OF_WORKSPACE[workspace]);
}

export function modifierText(platform: Platform): string {
  return platform === "mac" ? "⌘" : "Ctrl+";
}

export function commandDisabled(commands: CommandTable, id: string): boolean {
  const entry = commands.get(id);
  return !entry || Boolean(entry.disabled);
}

export interface ModernTopBarProps {
  workspace: string;
  breadcrumb: readonly Crumb[];
  tree: { name: string; path: string } | null;
  privatized: boolean;
  appliedTheme: ThemeBase;
  chosenTheme: string;
  commands: CommandTable;
  runCommand: (id: string) => void;
  // The in-page menu bar, or none while the native menu is in place.
  menuBar: ReactNode | null;
  menus: readonly AppMenu[];
  paletteOpen: boolean;
  setPaletteOpen: (open: boolean) => void;
  // Given only while a tree is open.
  openPerson?: (id: number) => void;
  platform?: Platform;
}

const TREE_MENU: readonly (readonly [string, string] | "separator")[] = [
  ["tree-browser", "Tree Browser…"],
  ["new", "New Tree…"],
  ["open", "Open…"],
  "separator",
  ["backup", "Backup…"],
  ["restore", "Restore Backup…"],
  "separator",
  ["close", "Close Tree"],
];

// Ctrl+K or ⌘K on any platform, without Alt or Shift and not repeated, unless a dialog of the
// page is open.
export function isPaletteKey(event: KeyboardEvent): boolean {
  return (
    (event.ctrlKey || event.metaKey) &&
    !event.altKey &&
    !event.shiftKey &&
    !event.repeat &&
    (event.key.toLowerCase() === "k" || event.code === "KeyK")
  );
}

function usePaletteKey(setPaletteOpen: (open: boolean) => void): void {
  const latest = useRef(setPaletteOpen);
  latest.current = setPaletteOpen;
  useEffect(() => {
    const listener = (event: KeyboardEvent) => {
      if (!isPaletteKey(event) || pageDialogOpen()) return;
      event.preventDefault();
      latest.current(true);
    };
    document.addEventListener("keydown", listener);
    return () => document.removeEventListener("keydown", listener);
  }, []);
}

interface BarPart {
  commands: CommandTable;
  run: (id: string) => void;
}

function TreeMenu({ tree, privatized, commands, run }: BarPart & { tree: ModernTopBarProps["tree"]; privatized: boolean }) {
  const name = tree?.name ?? "No tree open";
  const entries: PopupEntry[] = TREE_MENU.map((row) =>
    row === "separator" ? row : { label: row[1], action: () => run(row[0]), disabled: commandDisabled(commands, row[0]) },
  );
  return (
    <PopupMenu
      className="m-topbar-tree"
      tooltip={tree?.path ?? "No family tree is open"}
      ariaLabel={`${name}, tree menu`}
      entries={entries}
      content={
        <>
          <span className="m-topbar-tree-name">{name}</span>
          {privatized && <span className="m-topbar-state">read only</span>}
          <span className="m-topbar-caret" aria-hidden="true">
            ▾
          </span>
        </>
      }
    />
  );
}

function Destinations({ workspace, commands, run, modifier }: BarPart & { workspace: string; modifier: string }) {
  const active = activeDestination(workspace);
  return (
    <>
      <div className="m-topbar-destinations" role="tablist" aria-label="Destinations">
        {DESTINATIONS.map((destination) => (
          <button
            key={destination.id}
            type="button"
            role="tab"
            aria-selected={destination === active}
            aria-current={destination === active ? "page" : undefined}
            className={classes("m-topbar-destination", destination === active && "active")}
            title={`${destination.label} (${modifier}${destination.keyHint})`}
            disabled={commandDisabled(commands, destination.command)}
            onClick={() => run(destination.command)}
          >
            {destination.label}
          </button>
        ))}
      </div>
      <PopupMenu
        className="m-topbar-destinations-compact"
        tooltip="Destinations"
        ariaLabel={`Go to: ${active?.label ?? "destinations"}`}
        content={active?.label ?? "Go to"}
        entries={DESTINATIONS.map((destination) => ({
          label: destination.label,
          action: () => run(destination.command),
          checked: destination === active,
          disabled: commandDisabled(commands, destination.command),
        }))}
      />
    </>
  );
}

function Breadcrumb({ crumbs, commands, run }: BarPart & { crumbs: readonly Crumb[] }) {
  return (
    <ol className="m-topbar-breadcrumb" aria-label="Breadcrumb">
      {crumbs.map((crumb, index) =>
        index === crumbs.length - 1 ? (
          <li key={index} className="m-crumb current" aria-current="page">
            {crumb.label}
          </li>
        ) : (
          <li key={index} className="m-crumb">
            <button
              type="button"
              className="m-link-btn"
              disabled={crumb.command === undefined || commandDisabled(commands, crumb.command)}
              onClick={() => crumb.command !== undefined && run(crumb.command)}
            >
              {crumb.label}
            </button>
          </li>
        ),
      )}
    </ol>
  );
}

function HistoryButton({ id, label, keys, commands, run }: BarPart & { id: "back" | "forward"; label: string; keys: string }) {
  return (
    <button
      type="button"
      className="m-icon-btn"
      aria-label={label}
      title={`${label} (${keys})`}
      disabled={commandDisabled(commands, id)}
      onClick={() => run(id)}
    >
      <Icon name={id} />
    </button>
  );
}

export function ModernTopBar(props: ModernTopBarProps) {
  const { commands, runCommand: run } = props;
  const platform = props.platform ?? currentPlatform;
  const modifier = modifierText(platform);
  const mac = platform === "mac";
  usePaletteKey(props.setPaletteOpen);
  const themeLabel = THEME_LABELS[props.chosenTheme] ?? THEME_LABELS.system;

  return (
    <header className="modern-topbar no-print">
      <TreeMenu tree={props.tree} privatized={props.privatized} commands={commands} run={run} />
      <Destinations workspace={props.workspace} commands={commands} run={run} modifier={modifier} />
      {props.breadcrumb.length > 0 && <Breadcrumb crumbs={props.breadcrumb} commands={commands} run={run} />}
      <div className="m-topbar-menus">{props.menuBar}</div>
      <div className="m-topbar-history" role="group" aria-label="History">
        <HistoryButton id="back" label="Back" keys={mac ? "⌥⌘←" : "Ctrl+Alt+←"} commands={commands} run={run} />
        <HistoryButton id="forward" label="Forward" keys={mac ? "⌥⌘→" : "Ctrl+Alt+→"} commands={commands} run={run} />
      </div>
      <button
        type="button"
        className="m-topbar-find"
        aria-label="Find anyone"
        title={`Find people, sources and places (${modifier}F) · Command palette (${modifier}K)`}
        disabled={commandDisabled(commands, "find")}
        onClick={() => run("find")}
      >
        <Icon name="search" />
        <span className="m-topbar-find-text">Find anyone…</span>
        <kbd className="m-kbd">{`${modifier}F`}</kbd>
      </button>
      <PopupMenu
        className="m-topbar-theme"
        align="right"
        tooltip={`Theme: ${themeLabel}`}
        ariaLabel={`Theme: ${themeLabel}`}
        content={<Icon name={props.appliedTheme === "dark" ? "moon" : "sun"} />}
        entries={THEMES.map((theme) => ({
          label: theme.label,
          action: () => run(`theme-${theme.id}`),
          checked: theme.id === props.chosenTheme,
          disabled: commandDisabled(commands, `theme-${theme.id}`),
        }))}
      />
      {props.paletteOpen && (
        <CommandPalette
          menus={props.menus}
          commands={commands}
          runCommand={run}
          openPerson={props.openPerson}
          onClose={() => props.setPaletteOpen(false)}
        />
      )}
    </header>
  );
}
