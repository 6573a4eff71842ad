// What the source and repository dialogs send of a typed text: trimmed, or null when emptied.

export const orNull = (value: string | null | undefined): string | null => {
  const text = (value ?? "").trim();
  return text === "" ? null : text;
};
