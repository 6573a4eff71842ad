// What the person menus do (the quick editor's Options, the person page's More), handed down
// from the workspace, and the quick editor's entries.
import type { MenuEntry } from "../controls/PopupMenu";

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
