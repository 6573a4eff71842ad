// The People workspace: the index of everyone in the tree with the bookmarks and the window's
// history, and beside it the chosen person in the quick editor, their family with the Add
// menu and Delete, their facts and what is attached to them, and in the modern look's person
// view the person's page. On the tree subview the selected person's tree chart stands between
// the two; the modern look arranges that subview round the chart (QuickEditPanel).
import { useContext, useEffect, useRef, useState } from "react";
import { treeKey, type ChartKind, type PersonDetail, type TreeInfo } from "../backend/records";
import { useModernLook } from "../controls/look";
import { Notice } from "../controls/Notice";
import { Pane } from "../controls/Pane";
import { PopupMenu, type MenuEntry } from "../controls/PopupMenu";
import { statCount } from "../format/counts";
import { FilterViewsContext } from "../records/indexFilter";
import { personDisplayName, type PersonRecord } from "../records/model";
import { TreeChartView } from "./charts/TreeChartView";
import { FamilyPane, shownCouple } from "./FamilyPane";
import { PeopleIndex } from "./PeopleIndex";
import "./PeopleWorkspace.css";
import { PersonEditorPane } from "./PersonEditorPane";
import { PersonFacts, type PersonTab } from "./PersonFacts";
import { PersonPage } from "./PersonPage";
import { usePersonSide } from "./personCommands";
import { useTooltips } from "./personTooltip";
import { PeopleDrawer, QuickEditCard, QuickEditEmpty, QuickEditPanel, useQuickEdit } from "./QuickEditPanel";
import { canAddParent, type RelativeRole } from "./relatives";
import { AddPersonDialog } from "./dialogs/AddPersonDialog";
import { CustomizeViewDialog } from "./dialogs/CustomizeViewDialog";
import { FirstPerson } from "./dialogs/NewPersonForm";
import { SpouseOrderDialog } from "./dialogs/SpouseOrderDialog";
import { PortraitControl } from "./portrait/PortraitControl";

// The People workspace's two subviews: the tree chart and the person's profile.
export type PeopleSubview = "tree" | "person";

export interface PeopleWorkspaceProps {
  tree: TreeInfo | null;
  revision: number;
  subview: PeopleSubview;
  // The chart kind asked for elsewhere (Publish), handed out once.
  takeChartKind: () => ChartKind | null;
  selectedPersonId: number | null;
  onSelect: (id: number) => void;
  // The selected person as loaded, whose family and facts show beside the list.
  personDetail?: PersonDetail | null;
  onChanged?: () => void;
  // Opens the Sources workspace on a record's citations.
  onOpenEvidence?: (record: { kind: string; id: number }) => void;
  // Opens the dialog that adds a person with no link to anyone.
  onAddUnrelated?: () => void;
  // After a person was deleted here: the navigation chooses whom to show instead.
  onDeleted?: (id: number) => void;
  onEditPerson?: () => void;
  onEditRelationship?: () => void;
  onSubview?: (view: PeopleSubview) => void;
  // The couple the window last showed (a link to a relationship leads there), and the couple
  // shown for the person, so that the window's commands edit that one.
  shownRelationship?: { id: number; personIds: number[] } | null;
  onCoupleShown?: (coupleId: number | null, personId: number) => void;
  // Runs a command of the window.
  onCommand?: (id: string) => void;
}

const ADD_ENTRIES: readonly [RelativeRole, string][] = [
  ["father", "Add Father…"],
  ["mother", "Add Mother…"],
  ["spouse", "Add Spouse…"],
  ["child", "Add Child…"],
];

// A parent is offered only where the preferred parent set has room for one of that sex.
function addMenuEntries(person: PersonRecord, onAdd: (role: RelativeRole) => void, onAddUnrelated: () => void): MenuEntry[] {
  const enabled = (role: RelativeRole) => (role === "father" || role === "mother" ? canAddParent(person, role) : true);
  return [...ADD_ENTRIES.map(([role, label]) => ({ label, disabled: !enabled(role), action: () => onAdd(role) })), "separator", { label: "Add Unrelated Person…", action: onAddUnrelated }];
}

export function PeopleWorkspace(props: PeopleWorkspaceProps) {
  const { tree, revision, subview, takeChartKind, selectedPersonId, onSelect, personDetail, onChanged, onOpenEvidence, onAddUnrelated, onDeleted, onEditPerson } = props;
  // The couple the user last chose for each person, shown again when they are chosen again.
  const [chosenCouples, setChosenCouples] = useState<ReadonlyMap<number, number>>(new Map());
  const [adding, setAdding] = useState<RelativeRole | null>(null);
  const [personTab, setPersonTab] = useState<PersonTab>("facts");
  const shownPerson = personDetail && personDetail.id === selectedPersonId ? (personDetail as PersonRecord) : null;
  const side = usePersonSide({ treeKey: tree ? treeKey(tree) : "", revision, person: shownPerson, onDeleted, onEditPerson });
  const modern = useModernLook();
  const filterViews = useContext(FilterViewsContext);
  const tooltips = useTooltips(revision);
  const quickEdit = useQuickEdit(selectedPersonId);
  const linked = props.shownRelationship;
  const linkedCouple = (id: number) => (linked && linked.personIds.includes(id) ? linked.id : null);
  const couple = shownPerson ? shownCouple(shownPerson, chosenCouples.get(shownPerson.id) ?? linkedCouple(shownPerson.id)) : null;
  const coupleShown = useRef(props.onCoupleShown);
  coupleShown.current = props.onCoupleShown;
  const shownId = shownPerson?.id ?? null;
  useEffect(() => {
    if (shownId !== null) coupleShown.current?.(couple, shownId);
  }, [couple, shownId]);
  if (!tree) return null;
  const readOnly = Boolean(tree.privatized);
  const changed = onChanged ?? (() => {});
  const addUnrelated = onAddUnrelated ?? (() => {});
  const commands = side.commands;
  // The classic look starts the index afresh (the index section, no search, by family name)
  // each time the subview changes.
  const indexKey = modern ? "index" : subview;
  const quick = modern && subview === "tree" ? quickEdit : null;
  const openProfile =
    props.onSubview &&
    (() => {
      setPersonTab("profile");
      props.onSubview?.("person");
    });
  const card = quick && shownPerson ? <QuickEditCard person={shownPerson} relation={side.relation} quick={quick} /> : undefined;
  return (
    <div className={`people-workspace${quick ? " quick" : ""}`} onKeyDown={quick?.onKeyDown}>
      <PeopleDrawer quick={quick}>
        <Pane title="People" className="people-placeholder">
          <PeopleIndex key={indexKey} tree={tree} revision={revision} selectedPersonId={selectedPersonId} onSelect={onSelect} bookmarks={side.bookmarks} history={side.history} tooltips={tooltips} />
        </Pane>
      </PeopleDrawer>
      {subview === "tree" &&
        (quick && statCount(tree.stats, "persons") === 0 ? (
          <QuickEditEmpty onAddFirst={addUnrelated} disabled={readOnly} />
        ) : (
          <TreeChartView tree={tree} revision={revision} personId={selectedPersonId} onSelect={onSelect} takeChartKind={takeChartKind} card={card} />
        ))}
      {shownPerson && (!quick || quick.panelOpen) && (
        <div className="people-person">
          {quick && <QuickEditPanel quick={quick} onOpenProfile={openProfile} />}
          <div className="people-add-menu">
            <PopupMenu content="Add" ariaLabel="Add" disabled={readOnly} entries={addMenuEntries(shownPerson, setAdding, addUnrelated)} />
            <button type="button" disabled={readOnly} onClick={() => commands?.deletePerson()}>
              Delete Person…
            </button>
          </div>
          <Notice error={side.error} onDismiss={side.clearError} />
          <PortraitControl personId={shownPerson.id} name={personDisplayName(shownPerson)} sex={shownPerson.sex} size={72} revision={revision} />
          {filterViews && <filterViews.ColorCodingMenu personId={shownPerson.id} name={personDisplayName(shownPerson)} revision={revision} onChanged={changed} disabled={readOnly} />}
          <PersonEditorPane person={shownPerson} disabled={readOnly} onChanged={changed} commands={commands ?? undefined} relation={side.relation} events={side.events} />
          <FamilyPane
            person={shownPerson}
            revision={revision}
            onChanged={changed}
            coupleId={couple}
            onChooseCouple={(id) => setChosenCouples((before) => new Map(before).set(shownPerson.id, id))}
            onSelect={onSelect}
            onAdd={setAdding}
            onSpouseOrder={() => side.openDialog("spouse-order")}
            tooltips={tooltips}
          />
          <PersonFacts
            person={shownPerson}
            revision={revision}
            homePersonId={side.homePersonId}
            onChanged={changed}
            onOpenEvidence={onOpenEvidence}
            page={personTab}
            onPage={setPersonTab}
            readOnly={readOnly}
            profile={
              modern && subview === "person" && commands
                ? (edit) => (
                    <PersonPage
                      person={shownPerson}
                      revision={revision}
                      readOnly={readOnly}
                      relation={side.relation}
                      commands={commands}
                      couples={side.couples}
                      coupleId={couple}
                      onSelect={onSelect}
                      onAdd={setAdding}
                      onAddUnrelated={addUnrelated}
                      onEdit={edit}
                      onShowTree={props.onSubview && (() => props.onSubview?.("tree"))}
                      onEditRelationship={props.onEditRelationship}
                      onSpouseOrder={() => side.openDialog("spouse-order")}
                      onCommand={props.onCommand}
                    />
                  )
                : undefined
            }
          />
        </div>
      )}
      {!shownPerson && !modern && !readOnly && statCount(tree.stats, "persons") === 0 && (
        <div className="people-person">
          <FirstPerson onChanged={changed} onCreated={onSelect} />
        </div>
      )}
      {shownPerson && adding && (
        <AddPersonDialog
          role={adding}
          personDetail={shownPerson}
          couple={couple}
          onClose={() => setAdding(null)}
          onChanged={changed}
          onCreated={(id) => {
            setAdding(null);
            onSelect(id);
          }}
        />
      )}
      {side.dialog === "customize-view" && <CustomizeViewDialog revision={revision} onClose={side.closeDialog} />}
      {side.dialog === "spouse-order" && shownPerson && (
        <SpouseOrderDialog
          personId={shownPerson.id}
          onClose={side.closeDialog}
          onChanged={([preferred]) => {
            // The family pane follows the order: the preferred spouse is shown.
            if (preferred !== undefined) setChosenCouples((before) => new Map(before).set(shownPerson.id, preferred));
            changed();
          }}
        />
      )}
    </div>
  );
}
