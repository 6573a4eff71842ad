// What the shell hands every tree tool's dialog.
export interface ToolDialogInput {
  // Rises with every change of the tree, so that a listing reloads.
  revision: number;
  onClose: () => void;
  // Takes the completion message for the status line.
  onDone: (message: string) => void;
  onPerson: (id: number) => void;
}
