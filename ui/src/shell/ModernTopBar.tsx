// The top of a window in the modern look: the tree menu, the four destinations, the breadcrumb,
// the in-page menus, back and forward, find and the theme menu. It holds no command logic of
// its own; every button ends in the window's command table.
import { useEffect, useRef, type ReactNode } from "react";
import { Icon } from "../controls/Icon";
import { classes } from "../controls/look";
import { PopupMenu, type MenuEntry as PopupEntry } from "../controls/PopupMenu";
import { THEME_LABELS, THEMES, type ThemeBase } from "../prefs/themes";
import { actionRecord, type Platform } from "./commands/actions";
import { CommandPalette } from "./commands/CommandPalette";
import type { AppMenu, CommandTable } from "./commands/commandTable";
import { commandKeyText, currentPlatform, findShortcut, keyLabel, keyMatches, pageDialogOpen } from "./commands/shortcuts";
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
  // The commands whose keys lead there, shown as the destination's key or range of keys.
  keysOf: readonly string[];
}

export const DESTINATIONS: readonly Destination[] = [
  { id: "home", label: "Home", command: "view-plan", keysOf: ["view-plan"] },
  { id: "tree", label: "Tree", command: "view-tree", keysOf: ["view-people"] },
  { id: "library", label: "Library", command: "view-library", keysOf: ["view-places", "view-media", "view-sources"] },
  { id: "publish", label: "Publish", command: "view-publish", keysOf: ["view-publish"] },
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

// "Ctrl+3–5": the first command's key, and the last one's key after a dash.
export function destinationKeys(destination: Destination, platform: Platform): string {
  const first = commandKeyText(destination.keysOf[0], platform) ?? "";
  const last = findShortcut(destination.keysOf.at(-1)!, undefined, platform);
  return destination.keysOf.length > 1 && last ? `${first}–${keyLabel(last.key, platform)}` : first;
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

const TREE_MENU: readonly (string | "separator")[] = ["tree-browser", "new", "open", "separator", "backup", "restore", "separator", "close"];

// The palette's key with Ctrl or ⌘ on any platform, without Alt or Shift and not repeated.
export function isPaletteKey(event: KeyboardEvent): boolean {
  const key = actionRecord("palette")?.keys?.[0]?.key;
  return (event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey && !event.repeat && key !== undefined && keyMatches(event, key);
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
    row === "separator" ? row : { label: actionRecord(row)?.label ?? row, action: () => run(row), disabled: commandDisabled(commands, row) },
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

function Destinations({ workspace, commands, run, platform }: BarPart & { workspace: string; platform: Platform }) {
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
            title={`${destination.label} (${destinationKeys(destination, platform)})`}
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

// The arrows drawn as arrows on every platform: the title has little room.
function HistoryButton({ id, commands, run, platform }: BarPart & { id: "back" | "forward"; platform: Platform }) {
  const action = actionRecord(id);
  const label = action?.label ?? id;
  return (
    <button
      type="button"
      className="m-icon-btn"
      aria-label={label}
      title={`${label} (${commandKeyText(id, platform, { arrowGlyphs: true })})`}
      disabled={commandDisabled(commands, id)}
      onClick={() => run(id)}
    >
      {action?.icon && <Icon name={action.icon} />}
    </button>
  );
}

export function ModernTopBar(props: ModernTopBarProps) {
  const { commands, runCommand: run } = props;
  const platform = props.platform ?? currentPlatform;
  const findKey = commandKeyText("find", platform);
  usePaletteKey(props.setPaletteOpen);
  const themeLabel = THEME_LABELS[props.chosenTheme] ?? THEME_LABELS.system;

  return (
    <header className="modern-topbar no-print">
      <TreeMenu tree={props.tree} privatized={props.privatized} commands={commands} run={run} />
      <Destinations workspace={props.workspace} commands={commands} run={run} platform={platform} />
      {props.breadcrumb.length > 0 && <Breadcrumb crumbs={props.breadcrumb} commands={commands} run={run} />}
      <div className="m-topbar-menus">{props.menuBar}</div>
      <div className="m-topbar-history" role="group" aria-label="History">
        <HistoryButton id="back" commands={commands} run={run} platform={platform} />
        <HistoryButton id="forward" commands={commands} run={run} platform={platform} />
      </div>
      <button
        type="button"
        className="m-topbar-find"
        aria-label="Find anyone"
        title={`Find people, sources and places (${findKey}) · Command palette (${commandKeyText("palette", platform)})`}
        disabled={commandDisabled(commands, "find")}
        onClick={() => run("find")}
      >
        <Icon name="search" />
        <span className="m-topbar-find-text">Find anyone…</span>
        <kbd className="m-kbd">{findKey}</kbd>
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
