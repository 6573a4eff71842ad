// The portraits of a chart's boxes, gathered in the page (the report worker has no bridge): the
// first portrait of each person in a box with room for a picture, as `person_portraits` lists
// them, each prepared small with its crop and rotation through the chart's picture store and
// handed on as a JPEG address.
import { invoke } from "../../backend/bridge";
import { parseStoredEdits, type ImageEdits } from "../../format/pictureEdits";
import { jpegDataUrl } from "../jpegDataUrl";
import { chartPortraits } from "../pictures";

export interface PortraitRow {
  person_id: number;
  media_id: number;
  // The item's crop and rotation as stored.
  edits?: string | null;
}

export interface PortraitBox {
  personId: number | null;
  picture: boolean;
}

// The people of the boxes that show a picture, sorted and each once.
export function portraitPeople(boxes: readonly PortraitBox[]): number[] {
  const ids = new Set(boxes.flatMap((box) => (box.picture && box.personId !== null ? [box.personId] : [])));
  return [...ids].sort((a, b) => a - b);
}

// Each person's first portrait that could be read, as [person, JPEG address]; the others are
// left out, and their boxes show a silhouette when asked or nothing.
export async function loadPortraits(owner: string, personIds: readonly number[], includePrivate: boolean): Promise<[number, string][]> {
  if (personIds.length === 0) return [];
  const rows = await invoke<PortraitRow[]>("person_portraits", { personIds, includePrivate });
  const first = new Map<number, number>();
  const edits = new Map<number, ImageEdits>();
  for (const row of rows) {
    if (first.has(row.person_id)) continue;
    first.set(row.person_id, row.media_id);
    edits.set(row.media_id, parseStoredEdits(row.edits));
  }
  const pictures = await chartPortraits.load(owner, [...new Set(first.values())], edits);
  return [...first].flatMap(([person, media]) => {
    const bytes = pictures[media];
    return bytes ? [[person, jpegDataUrl(bytes)] as [number, string]] : [];
  });
}
