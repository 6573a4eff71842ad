// The research tags' texts and colour dots. Pure, so that each reading is fixed by a table.

// A research tag as `list_tags` and `tags_for` answer it.
export interface ResearchTag {
  id: number;
  name: string;
  color?: number | null;
}

// The dot colours a tag's colour number picks from.
export const TAG_DOTS: readonly string[] = ["#c0392b", "#d68910", "#229954", "#2471a3", "#7d3c98"];

// The dot of a tag with a colour; a stored number may be negative or beyond the palette.
export function tagDot(color: number | null | undefined): string | null {
  if (typeof color !== "number" || !Number.isFinite(color)) return null;
  return TAG_DOTS[Math.abs(Math.trunc(color)) % TAG_DOTS.length];
}

export function tagHint(person: string | null, modern: boolean): string {
  if (person === null) return modern ? "Open a person to attach or remove research tags." : "Select a person in People to attach or remove research tags.";
  return modern ? `Choose a tag to attach it to ${person} or remove it.` : `Click a tag to attach it to or remove it from ${person}.`;
}

export const NO_TAGS = "No research tags yet. Create one below.";

export function createLabel(person: string | null): string {
  return person === null ? "Create tag" : "Create and attach tag";
}

// The tags attached to the person, and the others, each in the order of the whole list.
export function splitTags(all: readonly ResearchTag[], attached: readonly ResearchTag[]): [attached: ResearchTag[], others: ResearchTag[]] {
  const ids = new Set(attached.map((tag) => tag.id));
  return [all.filter((tag) => ids.has(tag.id)), all.filter((tag) => !ids.has(tag.id))];
}
