// The editor of one fact type, as the views that offer "New Custom Fact..." open it. It lives
// with the tool dialogs above this layer, so whoever holds it hands it in.
import { createContext, type ComponentType } from "react";

// A fact type as the fact-type manager lists it.
export interface FactTypeRow {
  tag: string;
  name: string;
  class: string;
  sentence_format?: string | null;
  custom?: boolean;
  usage?: number;
}

export interface SavedFactType {
  tag: string;
  name: string;
  class: string;
}

export interface EditFactTypeDialogProps {
  // The type to edit, or null for a new one.
  factType: FactTypeRow | null;
  onClose: () => void;
  onSaved: (saved: SavedFactType) => void;
}

export const FactTypeEditorContext = createContext<ComponentType<EditFactTypeDialogProps> | null>(null);

// Individual facts belong to a person, the others (shared facts) to a couple.
export const isIndividualClass = (factClass: string | null | undefined) => (factClass ?? "").startsWith("person");
