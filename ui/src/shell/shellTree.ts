// A window's picture of its tree: the open tree and its revisions, the history depth, the
// selected person's detail, the recent trees and windows, and the automatic backup timer.
// Replies come back in any order; a request counter keeps only the newest, for the same tree.
import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from "react";
import { backendAvailable, failureText, invoke, listenOpenError, listenTreeChanged, listenWindowsChanged, useSubscription } from "../backend/bridge";
import { emptyMediaCaches } from "../backend/mediaCaches";
import { sameTree, type PersonDetail, type RecentTree, type TreeInfo, type WindowInfo } from "../backend/records";
import { clearTreePreferences, loadTreePreferences } from "../prefs/settingsStore";

export interface HistoryDepth {
  undo: number;
  redo: number;
}

export interface BackupRecord {
  ok: boolean;
  kind?: string;
  time?: number | null;
  error?: string | null;
}

export const AUTO_BACKUP_INTERVAL_MS = 60_000;

export function treeClosedFailure(failure: unknown): boolean {
  return failureText(failure).includes("no tree is open");
}

export function backupFailureText(record: BackupRecord, locale?: string): string {
  const kind = record.kind === "auto" ? "Automatic backup" : "Backup";
  const time =
    typeof record.time === "number"
      ? new Date(record.time * 1000).toLocaleString(locale, { dateStyle: "medium", timeStyle: "short" })
      : "—";
  return `${kind} failed ${time}${record.error ? `: ${record.error}` : ""}`;
}

export interface ShellTreeHooks {
  selectedPersonId: number | null;
  // The selected person is gone, or the tree changed: forget the selection and the trail.
  resetNavigation: () => void;
  // Another tree (or none) was taken over: close the tree's dialogs, choose the first person.
  treeReplaced: (tree: TreeInfo | null) => void;
}

// The back end answers a pair: the undoable and the redoable steps.
export function historyOf(reply: unknown): HistoryDepth {
  const [undo, redo] = Array.isArray(reply) ? (reply as unknown[]) : [];
  return { undo: Number(undo) || 0, redo: Number(redo) || 0 };
}

export function useShellTree(hooks: ShellTreeHooks) {
  const [tree, setTree] = useState<TreeInfo | null>(null);
  const [revision, setRevision] = useState(0);
  const [generation, setGeneration] = useState(0);
  const [history, setHistory] = useState<HistoryDepth>({ undo: 0, redo: 0 });
  const [personDetail, setPersonDetail] = useState<PersonDetail | null>(null);
  const [status, setStatus] = useState(backendAvailable ? "" : "Ready");
  const [recentTrees, setRecentTrees] = useState<RecentTree[]>([]);
  const [windows, setWindows] = useState<WindowInfo[]>([]);
  const [backupsRevision, setBackupsRevision] = useState(0);
  const openTree = useRef<TreeInfo | null>(null);
  const infoRequest = useRef(0);
  const personRequest = useRef(0);
  const latestHooks = useRef(hooks);
  latestHooks.current = hooks;

  const applyTreeInfo = useCallback((info: TreeInfo | null) => {
    infoRequest.current += 1;
    if (!sameTree(openTree.current, info)) {
      emptyMediaCaches();
      setStatus(info ? `Opened ${info.path}` : "Tree closed");
      latestHooks.current.resetNavigation();
      personRequest.current += 1;
      setPersonDetail(null);
      setGeneration((value) => value + 1);
      setHistory({ undo: 0, redo: 0 });
      (info ? loadTreePreferences() : Promise.resolve(clearTreePreferences())).catch(() => {});
      latestHooks.current.treeReplaced(info);
    }
    openTree.current = info;
    setTree(info);
    setRevision((value) => value + 1);
  }, []);

  // Only the newest load's reply counts, and a detail only for the tree it was asked of.
  const loadPerson = useCallback((id: number, forTree: TreeInfo | null, failed: (failure: unknown) => void) => {
    const request = ++personRequest.current;
    invoke("get_person", { id }).then(
      (detail) => {
        if (request === personRequest.current && sameTree(openTree.current, forTree)) setPersonDetail(detail as PersonDetail);
      },
      (failure) => {
        if (request === personRequest.current) failed(failure);
      },
    );
  }, []);

  const currentTree = useCallback(() => openTree.current, []);

  const dropPersonLoads = useCallback(() => {
    personRequest.current += 1;
    setPersonDetail(null);
  }, []);

  const closedIfNewest = useCallback(
    (request: number) => (failure: unknown) => {
      if (request === infoRequest.current && treeClosedFailure(failure)) applyTreeInfo(null);
    },
    [applyTreeInfo],
  );

  // Kept only while no refresh or change of tree has started since, for the same tree.
  const loadHistory = useCallback(
    (forTree: TreeInfo) => {
      const request = infoRequest.current;
      invoke("history_depth").then((depth) => {
        if (request === infoRequest.current && sameTree(openTree.current, forTree)) setHistory(historyOf(depth));
      }, closedIfNewest(request));
    },
    [closedIfNewest],
  );

  // Settles once the reply has been taken in (or dropped for a newer one).
  const loadTree = useCallback((): Promise<void> => {
    if (!backendAvailable) return Promise.resolve();
    const request = ++infoRequest.current;
    return invoke<TreeInfo | null>("tree_info").then((reply) => {
      if (request !== infoRequest.current) return;
      const info = reply ?? null;
      if (!sameTree(openTree.current, info)) {
        applyTreeInfo(info);
      } else {
        openTree.current = info;
        setTree(info);
        setRevision((value) => value + 1);
        const person = latestHooks.current.selectedPersonId;
        // The person is gone from this tree.
        const gone = () => sameTree(openTree.current, info) && latestHooks.current.resetNavigation();
        if (info && person !== null) loadPerson(person, info, gone);
      }
      if (info) loadHistory(info);
    }, closedIfNewest(request));
  }, [applyTreeInfo, closedIfNewest, loadHistory, loadPerson]);

  const refreshTree = useCallback(() => void loadTree(), [loadTree]);

  const refreshRecentTrees = useCallback(() => {
    if (!backendAvailable) return;
    invoke<RecentTree[] | null>("recent_trees").then((list) => setRecentTrees(list ?? []), () => {});
  }, []);

  const refreshWindowList = useCallback(() => {
    if (!backendAvailable) return;
    invoke<WindowInfo[] | null>("list_windows").then((list) => setWindows(list ?? []), () => {});
  }, []);

  // Through the shell's action runner, which stays at work until the tree is shown, so that the
  // status goes from "Working…" straight to "Opened …"; the recent list is refreshed whether it
  // opened or not.
  const openRecentTree = useCallback(
    (path: string, runAction: (work: () => Promise<unknown>) => Promise<unknown>) =>
      runAction(async () => {
        try {
          await invoke("open_tree", { path });
        } finally {
          refreshRecentTrees();
        }
        await loadTree();
      }),
    [refreshRecentTrees, loadTree],
  );

  const showStartupError = useCallback(() => {
    invoke<string | null>("startup_error").then((text) => text && setStatus(text), () => {});
  }, []);

  useSubscription(() => listenTreeChanged(refreshTree));
  useSubscription(() => listenOpenError(showStartupError));
  useSubscription(() => listenWindowsChanged(refreshWindowList));
  useEffect(() => {
    if (!backendAvailable) return;
    refreshTree();
    showStartupError();
  }, [refreshTree, showStartupError]);
  useEffect(refreshRecentTrees, [tree?.path, refreshRecentTrees]);
  useEffect(refreshWindowList, [tree?.path, tree?.name, tree?.privatized, refreshWindowList]);

  // Starts afresh with each tree, through the generation, and stops without one.
  useEffect(() => {
    if (!backendAvailable || !openTree.current) return;
    const timer = setInterval(() => {
      invoke<BackupRecord | null>("auto_backup_tick").then((record) => {
        if (!record) return;
        setStatus(record.ok ? "Automatic backup saved" : backupFailureText(record));
        setBackupsRevision((value) => value + 1);
      }, () => {});
    }, AUTO_BACKUP_INTERVAL_MS);
    return () => clearInterval(timer);
  }, [generation]);

  // A backup was written: what shows the tree's backups reads them again.
  const backupsChanged = useCallback(() => setBackupsRevision((value) => value + 1), []);

  return {
    tree,
    revision,
    generation,
    history,
    personDetail,
    status,
    setStatus,
    recentTrees,
    windows,
    backupsRevision,
    backupsChanged,
    refreshTree,
    applyTreeInfo,
    refreshRecentTrees,
    refreshWindowList,
    openRecentTree,
    loadPerson,
    dropPersonLoads,
    currentTree,
  };
}

export type ShellTree = ReturnType<typeof useShellTree>;

// The newest tree revision as one value of the page, for views that are not handed it.
let pageRevision = 0;
const revisionListeners = new Set<() => void>();

export function publishTreeRevision(revision: number): void {
  if (revision === pageRevision) return;
  pageRevision = revision;
  revisionListeners.forEach((listener) => listener());
}

export function usePageRevision(): number {
  return useSyncExternalStore(
    (listener) => {
      revisionListeners.add(listener);
      return () => revisionListeners.delete(listener);
    },
    () => pageRevision,
  );
}
