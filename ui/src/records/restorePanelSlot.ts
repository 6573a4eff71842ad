// The panel that restores a backup into a new tree, as the classic Plan page shows it. It lives
// with the long-running commands' views above this layer, so whoever holds it hands it in.
import { createContext, type ComponentType } from "react";
import type { TreeInfo } from "../backend/records";

export interface RestorePanelProps {
  onRestored: (tree: TreeInfo) => void;
  autoFocus?: boolean;
}

export const RestorePanelContext = createContext<ComponentType<RestorePanelProps> | null>(null);
