// The one place that turns a tree tool's id into its dialog, so every tool opens the same way
// and the shell keeps a single open-tool value.
import type { ComponentType } from "react";
import { HistoricalEventsDialog } from "../records/HistoricalEventsDialog";
import { ResolvePlacesDialog } from "../places/ResolvePlacesDialog";
import { CompactFileDialog, ConvertNamesDialog, FindReplaceDialog, ManageFactsDialog, ReferencesDialog, SortChildrenDialog, SpellCheckDialog, UserInformationDialog, type ToolDialogProps } from "./stubs";

export const TOOL_DIALOGS: Readonly<Record<string, ComponentType<ToolDialogProps>>> = {
  "resolve-places": ResolvePlacesDialog,
  "find-replace": FindReplaceDialog,
  "manage-facts": ManageFactsDialog,
  "historical-events": HistoricalEventsDialog,
  "convert-names": ConvertNamesDialog,
  "sort-children": SortChildrenDialog,
  "compact-file": CompactFileDialog,
  "user-information": UserInformationDialog,
  references: ReferencesDialog,
  "spell-check": SpellCheckDialog,
};

export interface ToolDialogHostProps extends ToolDialogProps {
  tool: string;
  // Rises with every tree opened in the window; a tool never shows data of an earlier tree.
  treeEpoch: number;
}

export function ToolDialogHost({ tool, treeEpoch, ...handed }: ToolDialogHostProps) {
  const Dialog = Object.hasOwn(TOOL_DIALOGS, tool) ? TOOL_DIALOGS[tool] : undefined;
  if (!Dialog) return null;
  // A new tool or tree builds the dialog from scratch.
  return <Dialog key={`${treeEpoch}:${tool}`} {...handed} />;
}
