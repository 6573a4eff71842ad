// The window's one citation clipboard: what Copy took, kept in the page's memory only, and
// watched by every pair of copy and paste buttons of the window.
import { useSyncExternalStore } from "react";
import { invoke } from "../backend/bridge";
import type { TreeInfo } from "../backend/records";
import type { LinkTarget } from "./model";

export interface ClipboardCitation {
  id: number;
  treeId: string;
  data: unknown;
  certainty: number;
}

interface CopyReply {
  tree_id: string;
  data: unknown;
}

export const OTHER_TREE = "Copy a citation from the current tree first.";

let held: ClipboardCitation | null = null;
const watchers = new Set<() => void>();

function hold(value: ClipboardCitation | null) {
  held = value;
  watchers.forEach((watcher) => watcher());
}

const watch = (watcher: () => void) => {
  watchers.add(watcher);
  return () => watchers.delete(watcher);
};

export function useCitationClipboard(): ClipboardCitation | null {
  return useSyncExternalStore(watch, () => held);
}

export async function copyCitation(id: number, certainty: number | null | undefined): Promise<void> {
  const reply = await invoke<CopyReply>("copy_citation_data", { id });
  hold({ id, treeId: reply.tree_id, data: reply.data, certainty: certainty ?? 0 });
}

// Pastes into the open tree, linked to `target` (none makes an unlinked citation): the new
// citation's id. A citation of another tree empties the clipboard for every button and fails
// before the back end is asked to paste.
export async function pasteCitation(target: LinkTarget | null): Promise<number> {
  const copied = held;
  if (!copied) throw OTHER_TREE;
  const tree = await invoke<TreeInfo>("tree_info");
  if ((tree?.tree_id ?? "unknown") !== copied.treeId) {
    hold(null);
    throw OTHER_TREE;
  }
  return invoke<number>("paste_citation", { id: copied.id, target, certainty: copied.certainty, expectedTreeId: copied.treeId, data: copied.data });
}

