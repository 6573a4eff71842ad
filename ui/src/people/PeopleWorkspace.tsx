// The People workspace: the index of everyone in the tree, and beside it the chosen person in
// the quick editor, their family with the Add menu, their facts and what is attached to them.
// On the tree subview the selected person's tree chart stands between the two.
import { useState } from "react";
import type { ChartKind, PersonDetail, TreeInfo } from "../backend/records";
import { Pane } from "../controls/Pane";
import { PopupMenu, type MenuEntry } from "../controls/PopupMenu";
import { personDisplayName, type PersonRecord } from "../records/model";
import { AddRelativeDialog } from "./AddRelativeDialog";
import { TreeChartView } from "./charts/TreeChartView";
import { FamilyPane, shownCouple } from "./FamilyPane";
import { PeopleIndex } from "./PeopleIndex";
import "./PeopleWorkspace.css";
import { PersonEditorPane } from "./PersonEditorPane";
import { PersonFacts } from "./PersonFacts";
import { canAddParent, type RelativeRole } from "./relatives";
import { CustomizeViewDialog } from "./dialogs/CustomizeViewDialog";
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

export function PeopleWorkspace({ tree, revision, subview, takeChartKind, selectedPersonId, onSelect, personDetail, onChanged, onOpenEvidence, onAddUnrelated }: PeopleWorkspaceProps) {
  // The couple the user last chose for each person, shown again when they are chosen again.
  const [chosenCouples, setChosenCouples] = useState<ReadonlyMap<number, number>>(new Map());
  const [adding, setAdding] = useState<RelativeRole | null>(null);
  const [customizing, setCustomizing] = useState(false);
  if (!tree) return null;
  const shownPerson = personDetail && personDetail.id === selectedPersonId ? (personDetail as PersonRecord) : null;
  const changed = onChanged ?? (() => {});
  const couple = shownPerson ? shownCouple(shownPerson, chosenCouples.get(shownPerson.id) ?? null) : null;
  return (
    <div className="people-workspace">
      <Pane title="People" className="people-placeholder">
        <PeopleIndex tree={tree} revision={revision} selectedPersonId={selectedPersonId} onSelect={onSelect} />
      </Pane>
      {subview === "tree" && <TreeChartView tree={tree} revision={revision} personId={selectedPersonId} onSelect={onSelect} takeChartKind={takeChartKind} />}
      {shownPerson && (
        <div className="people-person">
          <div className="people-add-menu">
            <PopupMenu content="Add" ariaLabel="Add" entries={addMenuEntries(shownPerson, setAdding, onAddUnrelated ?? (() => {}))} />
            <PopupMenu content="Options" ariaLabel="Options" entries={[{ label: "Customize View…", action: () => setCustomizing(true) }]} />
          </div>
          <PortraitControl personId={shownPerson.id} name={personDisplayName(shownPerson)} sex={shownPerson.sex} size={72} revision={revision} />
          <PersonEditorPane person={shownPerson} onChanged={changed} />
          <FamilyPane
            person={shownPerson}
            revision={revision}
            onChanged={changed}
            coupleId={couple}
            onChooseCouple={(id) => setChosenCouples((before) => new Map(before).set(shownPerson.id, id))}
            onSelect={onSelect}
            onAdd={setAdding}
          />
          <PersonFacts person={shownPerson} revision={revision} onChanged={changed} onOpenEvidence={onOpenEvidence} />
        </div>
      )}
      {shownPerson && adding && (
        <AddRelativeDialog
          person={shownPerson}
          role={adding}
          couple={couple}
          onClose={() => setAdding(null)}
          onAdded={(id) => {
            setAdding(null);
            changed();
            onSelect(id);
          }}
        />
      )}
      {customizing && <CustomizeViewDialog revision={revision} onClose={() => setCustomizing(false)} />}
    </div>
  );
}
