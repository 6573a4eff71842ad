// Deleting a person: the plain delete first; when the store refuses it (links it will not
// cut by itself) the forced one, which removes those links with the person. Both are undone
// with Ctrl+Z.
import { invoke } from "../backend/bridge";

export function deleteQuestion(name: string): string {
  return `Delete ${name}? Linked facts, notes, citations, and media links are removed. Undo with Ctrl+Z.`;
}

export async function deletePerson(id: number): Promise<void> {
  try {
    await invoke("delete_person", { id });
  } catch {
    await invoke("force_delete_person", { id });
  }
}
