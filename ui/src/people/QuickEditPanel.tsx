// The modern look's tree subview: the chart fills the stage, the People list is a drawer that
// opens and closes beside it, a card of the chosen person floats over the chart, and "Quick
// edit" opens the person's editors in a side panel. A window too narrow for all of it starts
// with the drawer closed and closes it again once someone is chosen, or on Escape.
import { useCallback, useEffect, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { EmptyState } from "../controls/EmptyState";
import { personDisplayName, type PersonRecord } from "../records/model";
import { vitalsLine } from "./personPage";

export const DRAWER_KEY = "kivora-modern-tree-drawer";
// At this width and below the drawer would leave the chart too little room to stay open.
const NARROW_WIDTH = 900;

const isNarrow = () => window.innerWidth <= NARROW_WIDTH;

function storedDrawer(): boolean {
  try {
    return localStorage.getItem(DRAWER_KEY) !== "0";
  } catch {
    return true;
  }
}

function rememberDrawer(open: boolean): void {
  try {
    localStorage.setItem(DRAWER_KEY, open ? "1" : "0");
  } catch {
    // Without storage the drawer opens by default next time, as it did this time.
  }
}

function useNarrowWindow(): boolean {
  const [narrow, setNarrow] = useState(isNarrow);
  useEffect(() => {
    const measure = () => setNarrow(isNarrow());
    window.addEventListener("resize", measure);
    return () => window.removeEventListener("resize", measure);
  }, []);
  return narrow;
}

export interface QuickEdit {
  narrow: boolean;
  drawerOpen: boolean;
  toggleDrawer: () => void;
  panelOpen: boolean;
  setPanelOpen: (open: boolean) => void;
  // For the workspace's keys: Escape closes the drawer of a narrow window.
  onKeyDown: (event: KeyboardEvent<HTMLElement>) => void;
}

export function useQuickEdit(selectedPersonId: number | null): QuickEdit {
  const narrow = useNarrowWindow();
  const [drawerOpen, setDrawerOpen] = useState(() => !isNarrow() && storedDrawer());
  // Open at first, so that choosing someone shows their editors as the other looks do.
  const [panelOpen, setPanelOpen] = useState(true);
  const narrowNow = useRef(narrow);
  narrowNow.current = narrow;
  useEffect(() => {
    if (narrowNow.current) setDrawerOpen(false);
  }, [selectedPersonId]);
  const toggleDrawer = useCallback(() => {
    setDrawerOpen((open) => {
      rememberDrawer(!open);
      return !open;
    });
  }, []);
  // A dialog's Escape is its own: taken here, it would keep the dialog open.
  const onKeyDown = (event: KeyboardEvent<HTMLElement>) => {
    if (event.key !== "Escape" || event.defaultPrevented || !narrow || !drawerOpen || (event.target as Element).closest("dialog")) return;
    event.preventDefault();
    setDrawerOpen(false);
  };
  return { narrow, drawerOpen, toggleDrawer, panelOpen, setPanelOpen, onKeyDown };
}

// Around the People list in every subview, in the same shape, so that the list keeps its
// search and place from one subview to the other; a drawer only where `quick` is given.
export function PeopleDrawer({ quick, children }: { quick: QuickEdit | null; children: ReactNode }) {
  const open = quick ? quick.drawerOpen : true;
  return (
    <div className={`people-drawer${quick ? " quick" : ""}${quick?.narrow ? " narrow" : ""}`} data-open={open}>
      {quick && (
        <button type="button" className="people-drawer-toggle m-button" aria-expanded={open} aria-controls="people-drawer-list" title={open ? "Hide the People list" : "Show the People list"} onClick={quick.toggleDrawer}>
          {open ? "‹ People" : "People ›"}
        </button>
      )}
      <div id="people-drawer-list" className="people-drawer-list" hidden={!open}>
        {children}
      </div>
    </div>
  );
}

// The chosen person on the chart: name, vitals, where they stand to the home person.
export function QuickEditCard({ person, relation, quick }: { person: PersonRecord; relation: string | null; quick: QuickEdit }) {
  const vitals = vitalsLine(person);
  return (
    <section className="quick-edit-card" aria-label="Chosen person">
      <h3>{personDisplayName(person) || "(unnamed)"}</h3>
      {vitals && <p className="quick-edit-card-line">{vitals}</p>}
      {relation && <p className="quick-edit-card-line">{relation}</p>}
      {!quick.panelOpen && (
        <button type="button" className="m-button" onClick={() => quick.setPanelOpen(true)}>
          Quick edit
        </button>
      )}
    </section>
  );
}

// The head of the side panel that holds the person's editors.
export function QuickEditPanel({ quick, onOpenProfile }: { quick: QuickEdit; onOpenProfile?: () => void }) {
  return (
    <div className="quick-edit-panel-bar">
      {onOpenProfile && (
        <button type="button" className="m-button" onClick={onOpenProfile}>
          Open profile
        </button>
      )}
      <button type="button" className="m-button" onClick={() => quick.setPanelOpen(false)}>
        Close quick edit
      </button>
    </div>
  );
}

// In place of the chart while the tree has nobody.
export function QuickEditEmpty({ onAddFirst, disabled }: { onAddFirst: () => void; disabled: boolean }) {
  return (
    <section className="tree-chart-view quick-edit-empty" aria-label="Tree chart">
      <EmptyState
        title="This tree has no people yet."
        text={
          <button type="button" className="m-button" disabled={disabled} onClick={onAddFirst}>
            Add the first person
          </button>
        }
      />
    </section>
  );
}
