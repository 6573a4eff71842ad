// What the source and repository dialogs send: typed text trimmed, an emptied input as null.

export const orNull = (value: string | null | undefined): string | null => {
  const text = (value ?? "").trim();
  return text === "" ? null : text;
};

export const plural = (count: number, one: string, many: string) => `${count}${count === 1 ? one : many}`;
