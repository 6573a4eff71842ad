// Where a window is: the workspace it shows, the selected person with the Back and Forward trail
// behind it, the recent people, the People subview, the records handed to the library
// workspaces, and where a link to any record leads. The tree's last view is remembered in the
// tree itself and restored when the tree opens again.
import { useCallback, useEffect, useRef, useState } from "react";
import { backendAvailable, failureText, invoke } from "../backend/bridge";
import { sameTree, type ChartKind, type PersonDetail, type RecordLink, type TreeInfo } from "../backend/records";
import { selectedPersonName } from "../format/personNames";
import type { PeopleSubview } from "../people/PeopleWorkspace";
import { getPreference } from "../prefs/settingsStore";
import type { ShownRelationship } from "./commands/actions";
import { allWorkspaces, type LibraryWorkspace } from "./workspaces";

export const TRAIL_LIMIT = 100;
export const RECENT_PEOPLE_LIMIT = 12;
export const LAST_VIEW_DELAY_MS = 400;

export interface Trail {
  ids: number[];
  position: number;
}

export interface RecentPerson {
  id: number;
  name: string;
}

export interface SelectedRecord {
  kind: string;
  id: number;
}

export interface LastView {
  workspace: string;
  personId: number;
}

export const EMPTY_TRAIL: Trail = { ids: [], position: -1 };

export const canGoBack = (trail: Trail) => trail.position > 0;
export const canGoForward = (trail: Trail) => trail.position >= 0 && trail.position < trail.ids.length - 1;

// A new person after the current entry; what was ahead of it is dropped.
export function trailWith(trail: Trail, id: number): Trail {
  if (trail.ids[trail.position] === id) return trail;
  const ids = [...trail.ids.slice(0, trail.position + 1), id].slice(-TRAIL_LIMIT);
  return { ids, position: ids.length - 1 };
}

// Keeps the entries that still exist; two neighbours that meet after a removal become one, and
// the position follows its entry.
export function prunedTrail(trail: Trail, existing: ReadonlySet<number>): Trail {
  const ids: number[] = [];
  let position = trail.position;
  trail.ids.forEach((id, index) => {
    const kept = existing.has(id) && ids.at(-1) !== id;
    if (kept) ids.push(id);
    else if (index <= trail.position) position -= 1;
  });
  return { ids, position: ids.length === 0 ? -1 : Math.min(Math.max(position, 0), ids.length - 1) };
}

export function recentPeopleWith(list: readonly RecentPerson[], detail: PersonDetail): RecentPerson[] {
  const entry = { id: detail.id, name: selectedPersonName(detail) || "Unnamed person" };
  return [entry, ...list.filter((person) => person.id !== detail.id)].slice(0, RECENT_PEOPLE_LIMIT);
}

// The stored text as a last view, or null when it names no workspace it may return to.
export function parseLastView(text: string): LastView | null {
  try {
    const value = JSON.parse(text) as { workspace?: unknown; personId?: unknown };
    const known = allWorkspaces.some((workspace) => workspace.id === value.workspace && workspace.id !== "migration");
    if (!known || typeof value.personId !== "number") return null;
    return { workspace: value.workspace as string, personId: value.personId };
  } catch {
    return null;
  }
}

function personCount(tree: TreeInfo): number {
  return Number(tree.stats?.persons ?? 0);
}

// A tree's valid last view: its person must still exist. Any failure counts as none.
export async function readLastView(tree: TreeInfo): Promise<LastView | null> {
  try {
    const text = await invoke<string | null>("ui_setting_get", { name: "view.last" });
    const view = typeof text === "string" ? parseLastView(text) : null;
    if (!view || personCount(tree) < 1) return null;
    await invoke("get_person", { id: view.personId });
    return view;
  } catch {
    return null;
  }
}

export const isLibrary = (id: string): id is LibraryWorkspace => id === "sources" || id === "places" || id === "media";

// What the window's tree offers the navigation.
export interface NavigationDeps {
  // The newest open tree, which may be ahead of the one the page was last drawn with.
  currentTree: () => TreeInfo | null;
  // The tree the page was last drawn with.
  drawnTree: TreeInfo | null;
  personDetail: PersonDetail | null;
  revision: number;
  generation: number;
  modern: boolean;
  // Loads the person's detail; only the newest load's reply counts.
  loadPerson: (id: number, forTree: TreeInfo | null, failed: (failure: unknown) => void) => void;
  // Drops pending person loads and forgets the loaded detail.
  dropPersonLoads: () => void;
  setStatus: (text: string) => void;
  openRepository: (id: number) => void;
}

export function useNavigation(deps: NavigationDeps) {
  const [workspace, setWorkspace] = useState("plan");
  const [lastLibrary, setLastLibrary] = useState<LibraryWorkspace>("sources");
  const [trail, setTrailState] = useState<Trail>(EMPTY_TRAIL);
  const [selectedPersonId, setSelectedPersonId] = useState<number | null>(null);
  const [selectedRecord, setSelectedRecord] = useState<SelectedRecord | null>(null);
  const [recentPeople, setRecentPeople] = useState<RecentPerson[]>([]);
  const [peopleSubview, setSubviewState] = useState<PeopleSubview>("tree");
  const [initialRecordId, setInitialRecordId] = useState<number | null>(null);
  const [initialCitationId, setInitialCitationId] = useState<number | null>(null);
  const [repositoryId, setRepositoryId] = useState<number | null>(null);
  const [factToFocus, setFactToFocus] = useState<{ personId: number; factId: number } | null>(null);
  const [shownRelationship, setShownRelationship] = useState<ShownRelationship | null>(null);

  const latest = useRef(deps);
  latest.current = deps;
  const trailRef = useRef(trail);
  const selected = useRef<number | null>(null);
  const shown = useRef("plan");
  const userNavigations = useRef(0);
  const navigationsAtOpening = useRef(0);
  const automaticMark = useRef(false);
  // Whether the newest change of workspace or person was one the shell made by itself.
  const lastChangeAutomatic = useRef(false);
  const provisional = useRef<string | null>(null);
  const preferencesArrived = useRef(false);
  const savingSubview = useRef(false);
  const lastDetailId = useRef<number | null>(null);
  // The chart Publish asked for, until the next tree chart made takes it.
  const pendingChartKind = useRef<ChartKind | null>(null);

  const setTrail = useCallback((next: Trail) => {
    trailRef.current = next;
    setTrailState(next);
  }, []);

  const show = useCallback((id: string, automatic: boolean) => {
    if (!automatic) userNavigations.current += 1;
    lastChangeAutomatic.current = automatic;
    shown.current = id;
    setWorkspace(id);
    if (isLibrary(id)) setLastLibrary(id);
  }, []);

  const forgetInitialRecords = useCallback(() => {
    setInitialRecordId(null);
    setInitialCitationId(null);
  }, []);

  const showWorkspace = useCallback(
    (id: string) => {
      forgetInitialRecords();
      show(id, false);
    },
    [forgetInitialRecords, show],
  );

  const selectPerson = useCallback(
    (id: number, fromTrail = false, automatic = false) => {
      if (!automatic) userNavigations.current += 1;
      lastChangeAutomatic.current = automatic;
      if (!fromTrail) setTrail(trailWith(trailRef.current, id));
      const { currentTree, dropPersonLoads, loadPerson, setStatus } = latest.current;
      dropPersonLoads();
      selected.current = id;
      setSelectedPersonId(id);
      setSelectedRecord({ kind: "person", id });
      loadPerson(id, currentTree(), (failure) => setStatus(failureText(failure)));
    },
    [setTrail],
  );

  const resetNavigation = useCallback(() => {
    setTrail(EMPTY_TRAIL);
    latest.current.dropPersonLoads();
    selected.current = null;
    setSelectedPersonId(null);
    setSelectedRecord(null);
    setInitialRecordId(null);
  }, [setTrail]);

  const setPeopleSubview = useCallback((view: PeopleSubview) => {
    setSubviewState(view);
    if (savingSubview.current) void invoke("ui_setting_set", { name: "view.people_subview", value: view }).catch(() => {});
  }, []);

  // Publish's "open in tree": the chart shows the given kind once, in the People workspace.
  const openInTree = useCallback(
    (kind: ChartKind) => {
      pendingChartKind.current = kind;
      setPeopleSubview("tree");
      showWorkspace("people");
    },
    [setPeopleSubview, showWorkspace],
  );

  // The kind a new tree chart starts with, or null for its own remembered one.
  const takePendingChartKind = useCallback((): ChartKind | null => {
    const kind = pendingChartKind.current;
    pendingChartKind.current = null;
    return kind;
  }, []);

  const openPerson = useCallback(
    (id: number) => {
      const { currentTree, drawnTree, modern } = latest.current;
      if (!sameTree(drawnTree, currentTree())) return;
      selectPerson(id);
      setFactToFocus(null);
      if (modern) setPeopleSubview("person");
      show("people", false);
    },
    [selectPerson, setPeopleSubview, show],
  );

  const openEvidence = useCallback(
    (record: SelectedRecord) => {
      setSelectedRecord(record);
      forgetInitialRecords();
      show("sources", false);
    },
    [forgetInitialRecords, show],
  );

  const openInLibrary = useCallback(
    (id: string, record: number, citation: number | null = null) => {
      setInitialRecordId(record);
      setInitialCitationId(citation);
      show(id, false);
    },
    [show],
  );

  const openRecordLink = useCallback(
    (link: RecordLink) => {
      if (!link.exists) return;
      const { kind, id } = link.target;
      const person = link.person_id ?? null;
      const source = link.source_id ?? null;
      if (kind === "person") openPerson(id);
      else if (kind === "fact" && person !== null) {
        openPerson(person);
        setFactToFocus({ personId: person, factId: id });
        setPeopleSubview("person");
      } else if (kind === "relationship" && person !== null) {
        openPerson(person);
        setShownRelationship({ id, personIds: [person] });
      } else if (kind === "master_source") openInLibrary("sources", id);
      else if (kind === "citation" && source !== null) openInLibrary("sources", source, id);
      else if (kind === "repository") {
        setRepositoryId(id);
        latest.current.openRepository(id);
      } else if (kind === "media_item") openInLibrary("media", id);
      else if (kind === "place") openInLibrary("places", id);
    },
    [openInLibrary, openPerson, setPeopleSubview],
  );

  const moveInTrail = useCallback(
    (step: -1 | 1) => {
      const current = trailRef.current;
      const position = current.position + step;
      if (position < 0 || position >= current.ids.length) return;
      setTrail({ ...current, position });
      selectPerson(current.ids[position], true);
    },
    [selectPerson, setTrail],
  );

  const pruneTrail = useCallback(
    async (drop: readonly number[] = []) => {
      const before = trailRef.current;
      if (before.ids.length === 0) return;
      let existing: number[];
      try {
        existing = (await invoke<number[] | null>("existing_persons", { ids: before.ids })) ?? [];
      } catch {
        return;
      }
      if (trailRef.current !== before) return;
      const kept = new Set(existing);
      drop.forEach((id) => kept.delete(id));
      setTrail(prunedTrail(before, kept));
    },
    [setTrail],
  );

  const afterPersonDeleted = useCallback(
    async (id: number) => {
      await pruneTrail([id]);
      const now = trailRef.current;
      if (now.position >= 0) {
        selectPerson(now.ids[now.position], true);
        return;
      }
      resetNavigation();
      const home = await invoke<number | null>("home_person").catch(() => null);
      if (typeof home === "number" && home !== id && selected.current === null) selectPerson(home);
    },
    [pruneTrail, resetNavigation, selectPerson],
  );

  // Called when another tree has opened: its workspace and first person. A tree without people
  // keeps the workspace shown and selects nobody. A tree the Migration workspace has just made
  // keeps that workspace too, so that its report stays on screen.
  const chooseFirstPerson = useCallback(
    async (tree: TreeInfo) => {
      if (personCount(tree) < 1) return;
      const fromMigration = shown.current === "migration";
      const choice = String(getPreference("general.defaultWorkspace"));
      if (!fromMigration) show(choice === "last" ? "people" : choice, true);
      provisional.current = preferencesArrived.current || fromMigration ? null : shown.current;
      const navigations = userNavigations.current;
      navigationsAtOpening.current = navigations;
      automaticMark.current = true;
      const stillOpen = () => selected.current === null && sameTree(latest.current.currentTree(), tree);
      try {
        const view = await readLastView(tree);
        if (!stillOpen()) return;
        if (view) {
          if (!fromMigration && userNavigations.current === navigations && getPreference("general.defaultWorkspace") === "last") {
            const wasProvisional = provisional.current !== null && provisional.current === shown.current;
            show(view.workspace, true);
            if (wasProvisional) provisional.current = view.workspace;
          }
          selectPerson(view.personId, false, true);
          return;
        }
        const home = await invoke<number | null>("home_person");
        if (!stillOpen()) return;
        if (typeof home === "number") {
          selectPerson(home, false, true);
          return;
        }
        const first = await invoke<{ id: number }[] | null>("list_persons", { query: "", limit: 1, offset: 0 });
        if (first?.[0] && stillOpen()) selectPerson(first[0].id, false, true);
      } catch {
        // The window simply opens without a selection.
      } finally {
        automaticMark.current = false;
      }
    },
    [selectPerson, show],
  );

  // Once the user's own preferences have come back: the workspace the tree opened on may change.
  const preferencesLoaded = useCallback(async () => {
    preferencesArrived.current = true;
    const remembered = provisional.current;
    provisional.current = null;
    const tree = latest.current.currentTree();
    const untouched = () =>
      userNavigations.current === navigationsAtOpening.current &&
      shown.current === remembered &&
      sameTree(latest.current.currentTree(), tree);
    if (remembered === null || tree === null || !untouched()) return;
    const choice = String(getPreference("general.defaultWorkspace"));
    if (choice !== "last") {
      show(choice, true);
      return;
    }
    const view = await readLastView(tree);
    if (view && untouched()) show(view.workspace, true);
  }, [show]);

  // The tree's last view, written once the window has kept still for a moment.
  useEffect(() => {
    const tree = latest.current.currentTree();
    if (!backendAvailable || !tree || selectedPersonId === null || workspace === "migration") return;
    if (automaticMark.current || lastChangeAutomatic.current) return;
    const timer = setTimeout(() => {
      if (!sameTree(latest.current.currentTree(), tree)) return;
      const value = JSON.stringify({ workspace, personId: selectedPersonId });
      void invoke("ui_setting_set", { name: "view.last", value }).catch(() => {});
    }, LAST_VIEW_DELAY_MS);
    return () => clearTimeout(timer);
  }, [workspace, selectedPersonId, deps.generation]);

  // Each tree generation starts on the tree chart, with its own remembered subview.
  useEffect(() => {
    setSubviewState("tree");
    setRecentPeople([]);
    lastDetailId.current = null;
    savingSubview.current = false;
    if (!backendAvailable || !latest.current.currentTree()) return;
    let current = true;
    invoke<string | null>("ui_setting_get", { name: "view.people_subview" })
      .then((word) => {
        if (current && (word === "tree" || word === "person")) setSubviewState(word);
      })
      .catch(() => {})
      .finally(() => {
        if (current) savingSubview.current = true;
      });
    return () => {
      current = false;
    };
  }, [deps.generation]);

  useEffect(() => {
    const detail = deps.personDetail;
    if (!detail || detail.id === lastDetailId.current) return;
    lastDetailId.current = detail.id;
    setRecentPeople((list) => recentPeopleWith(list, detail));
  }, [deps.personDetail]);

  useEffect(() => {
    if (deps.revision > 0) void pruneTrail();
  }, [deps.revision, pruneTrail]);

  return {
    workspace,
    lastLibrary,
    trail,
    canGoBack: canGoBack(trail),
    canGoForward: canGoForward(trail),
    selectedPersonId,
    selectedRecord,
    recentPeople,
    peopleSubview,
    setPeopleSubview,
    initialRecordId,
    initialCitationId,
    repositoryId,
    forgetRepository: () => setRepositoryId(null),
    factToFocus,
    shownRelationship,
    setShownRelationship,
    showWorkspace,
    selectPerson,
    openPerson,
    openInTree,
    takePendingChartKind,
    openEvidence,
    openRecordLink,
    openInLibrary,
    moveInTrail,
    pruneTrail,
    afterPersonDeleted,
    resetNavigation,
    chooseFirstPerson,
    preferencesLoaded,
    selectedRef: selected,
  };
}

export type Navigation = ReturnType<typeof useNavigation>;
