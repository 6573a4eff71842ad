// The tree browser: the recent trees and those in the tree folders, to find, inspect and open.
import { useMemo, useState } from "react";
import { invoke, useCommandAction, useCommandQuery } from "../backend/bridge";
import { DialogFrame } from "../controls/DialogFrame";
import { Notice } from "../controls/Notice";
import { classes } from "../controls/look";
import {
  emptyText,
  formatSize,
  formatTime,
  lastOpenedText,
  SORTS,
  visibleEntries,
  type BrowserEntry,
  type BrowserListing,
  type BrowserSort,
  type BrowserTab,
} from "./treeBrowser";
import "./workflows.css";

export interface TreeBrowserDialogProps {
  onClose: () => void;
  onOpened: () => void;
  onNewTree: () => void;
  onRecentTreesChanged: () => void;
}

const TABS: readonly { id: BrowserTab; label: string }[] = [
  { id: "recent", label: "Recent" },
  { id: "all", label: "All Trees" },
];

function EntryDetail({ entry }: { entry: BrowserEntry }) {
  return (
    <div className="tree-browser-detail" aria-label="Selected tree">
      <strong>{entry.name}</strong>
      <span className="tree-browser-path">{entry.path}</span>
      <span className="hint">
        {entry.exists
          ? `${formatSize(entry.size)} · modified ${formatTime(entry.modified)}`
          : "This file could not be found. It may have been moved, renamed or deleted; Kivora has not changed it."}
      </span>
    </div>
  );
}

function EntryTable({
  entries,
  selected,
  onSelect,
  onOpen,
}: {
  entries: readonly BrowserEntry[];
  selected: string | null;
  onSelect: (path: string) => void;
  onOpen: (entry: BrowserEntry) => void;
}) {
  return (
    <table className="tree-browser-table">
      <thead>
        <tr>
          <th scope="col">Name</th>
          <th scope="col">Location</th>
          <th scope="col">Size</th>
          <th scope="col">Last opened</th>
        </tr>
      </thead>
      <tbody>
        {entries.map((entry) => (
          <tr
            key={entry.path}
            className={classes(entry.path === selected && "selected", !entry.exists && "missing")}
            aria-selected={entry.path === selected}
            tabIndex={0}
            onClick={() => onSelect(entry.path)}
            onFocus={() => onSelect(entry.path)}
            onDoubleClick={() => entry.exists && onOpen(entry)}
            onKeyDown={(event) => {
              if (event.key === "Enter" && entry.exists) onOpen(entry);
            }}
          >
            <td>
              {entry.name}
              {entry.open && " — open now"}
            </td>
            <td>{entry.folder}</td>
            <td>{entry.exists ? formatSize(entry.size) : "File not found"}</td>
            <td>{lastOpenedText(entry)}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

export function TreeBrowserDialog({ onClose, onOpened, onNewTree, onRecentTreesChanged }: TreeBrowserDialogProps) {
  const listing = useCommandQuery<BrowserListing>("tree_browser");
  const action = useCommandAction();
  const [tab, setTab] = useState<BrowserTab>("recent");
  const [search, setSearch] = useState("");
  const [sort, setSort] = useState<BrowserSort>("opened");
  const [selectedPath, setSelectedPath] = useState<string | null>(null);
  const data = listing.data;
  const entries = useMemo(() => visibleEntries(data?.entries ?? [], tab, search, sort), [data, tab, search, sort]);
  const selected = data?.entries.find((entry) => entry.path === selectedPath) ?? null;
  const problems = data?.problems ?? [];

  const open = (entry: BrowserEntry) =>
    void action.run(async () => {
      await invoke("open_tree", { path: entry.path });
      onRecentTreesChanged();
      onOpened();
    });
  const removeRecent = (entry: BrowserEntry) =>
    void action.run(async () => {
      await invoke("remove_recent_tree", { path: entry.path });
      setSelectedPath(null);
      listing.refresh();
      onRecentTreesChanged();
    });
  const reveal = (entry: BrowserEntry) => void action.run(() => invoke("reveal_path", { path: entry.path }));

  const footer = (
    <div className="dialog-actions">
      <button type="button" onClick={onNewTree}>
        New Tree…
      </button>
      <button type="button" disabled={listing.loading} onClick={listing.refresh}>
        Refresh
      </button>
      {selected?.recent && !selected.exists && (
        <button type="button" disabled={action.busy} onClick={() => removeRecent(selected)}>
          Remove from Recent
        </button>
      )}
      <span className="spacer" />
      <button type="button" disabled={!selected?.exists || action.busy} onClick={() => selected && reveal(selected)}>
        Show in Folder
      </button>
      <button
        type="button"
        className="primary"
        disabled={!selected?.exists || selected.open || action.busy}
        onClick={() => selected && open(selected)}
      >
        Open Tree
      </button>
    </div>
  );

  return (
    <DialogFrame title="Tree Browser" size="wide" className="tree-browser" onClose={onClose} footer={footer}>
      <div className="tree-browser-tabs" role="tablist" aria-label="Trees">
        {TABS.map(({ id, label }) => (
          <button key={id} type="button" role="tab" aria-selected={tab === id} className={classes(tab === id && "active")} onClick={() => setTab(id)}>
            {label}
          </button>
        ))}
      </div>
      <p className="hint">All Trees lists recent trees and the trees in {data ? data.folder : "the default tree location"}.</p>
      <div className="tree-browser-controls">
        <input type="search" aria-label="Find a tree by name" placeholder="Find a tree by name" value={search} onChange={(event) => setSearch(event.target.value)} />
        <label>
          Sort by{" "}
          <select value={sort} onChange={(event) => setSort(event.target.value as BrowserSort)}>
            {SORTS.map(({ id, label }) => (
              <option key={id} value={id}>
                {label}
              </option>
            ))}
          </select>
        </label>
      </div>
      {problems.length > 0 && (
        <div className="error" role="alert">
          <span>Some trees may be missing from this list.</span>
          {problems.map((problem) => (
            <span key={problem} className="tree-browser-problem">
              {problem}
            </span>
          ))}
        </div>
      )}
      <Notice error={listing.error ?? action.error} />
      {!data && !listing.error && <p className="hint">Looking for trees…</p>}
      {data &&
        (entries.length === 0 ? (
          <p className="hint">{emptyText(tab, search, problems)}</p>
        ) : (
          <EntryTable entries={entries} selected={selectedPath} onSelect={setSelectedPath} onOpen={open} />
        ))}
      {selected && <EntryDetail entry={selected} />}
    </DialogFrame>
  );
}
