// The workspaces of a window, in the order the strip, the View menu and the number keys use.
export interface Workspace {
  id: string;
  label: string;
}

export const allWorkspaces: readonly Workspace[] = [
  { id: "plan", label: "Plan" },
  { id: "people", label: "People" },
  { id: "places", label: "Places" },
  { id: "media", label: "Media" },
  { id: "sources", label: "Sources" },
  { id: "publish", label: "Publish" },
  { id: "research", label: "Research Tasks" },
  { id: "migration", label: "Migration" },
];

// The ones shown in the workspace strip; research and migration open from the menus.
export const mainWorkspaces: readonly Workspace[] = allWorkspaces.slice(0, 6);

export type LibraryWorkspace = "sources" | "places" | "media";
