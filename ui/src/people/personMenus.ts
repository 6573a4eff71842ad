// What the person menus do (the quick editor's Options, the person page's More), handed down
// from the workspace, and the quick editor's entries.
import type { MenuEntry } from "../controls/PopupMenu";
import type { PersonRecord } from "../records/model";
import { canAddParent, preferredParents, type RelativeRole } from "./relatives";

export interface PersonCommands {
  isHome: boolean;
  setHome: () => void;
  bookmarked: boolean;
  toggleBookmark: () => void;
  editPerson: () => void;
  customizeView: () => void;
  deletePerson: () => void;
}

export function optionsEntries(commands: PersonCommands, readOnly: boolean): MenuEntry[] {
  return [
    { label: "Set As Home Person", disabled: commands.isHome, action: commands.setHome },
    { label: commands.bookmarked ? "Remove Bookmark" : "Add Bookmark", action: commands.toggleBookmark },
    { label: "Edit Person…", disabled: readOnly, action: commands.editPerson },
    { label: "Customize View…", action: commands.customizeView },
  ];
}

// The person page's More menu, beyond what the quick editor's Options offer.
export interface PageCommands {
  partnerName: string | null;
  coupleCount: number;
  historical: boolean;
  toggleHistorical: () => void;
  editRelationship: () => void;
  spouseOrder: () => void;
  command: (id: string) => void;
  print: () => void;
}

export function moreEntries(commands: PersonCommands, page: PageCommands, readOnly: boolean): MenuEntry[] {
  const partner = page.partnerName === null ? [] : [{ label: `Edit relationship with ${page.partnerName || "unnamed partner"}…`, disabled: readOnly, action: page.editRelationship }];
  return [
    { label: "Bookmark", checked: commands.bookmarked, action: commands.toggleBookmark },
    { label: "Set as home person", disabled: commands.isHome, action: commands.setHome },
    { label: "Edit person…", disabled: readOnly, action: commands.editPerson },
    ...partner,
    ...(page.coupleCount >= 2 ? [{ label: "Set spouse order…", disabled: readOnly, action: page.spouseOrder }] : []),
    { label: "Customize View…", action: commands.customizeView },
    "separator",
    { label: "Show historical events", checked: page.historical, action: page.toggleHistorical },
    { label: "Manage historical events…", disabled: readOnly, action: () => page.command("historical-events") },
    { label: "All research tasks…", action: () => page.command("tasks") },
    { label: "Print…", action: page.print },
    "separator",
    { label: "Delete person…", disabled: readOnly, action: commands.deletePerson },
  ];
}

// The person page's "Add relative" menu.
export function addRelativeEntries(person: PersonRecord, onAdd: (role: RelativeRole) => void, onAddUnrelated: () => void, readOnly: boolean): MenuEntry[] {
  const hasParents = (preferredParents(person)?.parents.length ?? 0) > 0;
  const entry = (label: string, role: RelativeRole, enabled = true) => ({ label, disabled: readOnly || !enabled, action: () => onAdd(role) });
  return [
    entry("Add father…", "father", canAddParent(person, "father")),
    entry("Add mother…", "mother", canAddParent(person, "mother")),
    ...(hasParents ? [] : [entry("Add parents…", "parents")]),
    entry("Add spouse…", "spouse"),
    entry("Add child…", "child"),
    { label: "Add unrelated person…", disabled: readOnly, action: onAddUnrelated },
  ];
}
