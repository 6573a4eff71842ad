// The tree's change list, as the Plan home page shows it. It lives with the search views above
// this layer, so whoever holds it hands it in.
import { createContext, type ComponentType } from "react";

export interface ChangeListProps {
  revision: number;
  onPerson: (id: number) => void;
  // The modern look's brief form: a heading, the newest rows and "Show all".
  brief?: boolean;
}

export const ChangeListContext = createContext<ComponentType<ChangeListProps> | null>(null);
