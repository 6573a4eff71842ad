// A person's portrait as the classic banner shows it: the first portrait's picture, turned as
// stored, in a box a little higher than wide; the silhouette for the person's sex without one.
import { useEffect, useState } from "react";
import { invoke, useCommandQuery } from "../backend/bridge";
import { Silhouette } from "../controls/Icon";
import { usePreference } from "../prefs/settingsStore";

export interface PortraitRow {
  media_id: number;
  file_name: string;
  edits?: string | null;
}

// The rotation of the stored edits (whole quarter turns), 0 when they say nothing readable.
export function portraitRotation(edits: string | null | undefined): number {
  try {
    const parsed: unknown = JSON.parse(edits ?? "");
    const rotation = Array.isArray(parsed) ? parsed[0] : (parsed as { rotation?: unknown } | null)?.rotation;
    return typeof rotation === "number" && Number.isFinite(rotation) ? rotation % 360 : 0;
  } catch {
    return 0;
  }
}

// The picture's bytes as an address the page may show, given up when the item changes.
export function usePictureUrl(mediaId: number | null): string | null {
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    setUrl(null);
    if (mediaId === null) return;
    let made: string | null = null;
    let current = true;
    invoke<ArrayBuffer>("media_file", { id: mediaId }).then(
      (bytes) => {
        if (!current) return;
        made = URL.createObjectURL(new Blob([bytes]));
        setUrl(made);
      },
      () => {},
    );
    return () => {
      current = false;
      if (made) URL.revokeObjectURL(made);
    };
  }, [mediaId]);
  return url;
}

export function PersonPortrait({ personId, sex, width, revision }: { personId: number; sex: string | null | undefined; width: number; revision: number }) {
  const [crop] = usePreference("general.cropPortrait");
  const portraits = useCommandQuery<PortraitRow[]>("person_portraits", { personIds: [personId], includePrivate: true }, revision);
  const first = portraits.data?.[0] ?? null;
  const url = usePictureUrl(first?.media_id ?? null);
  const height = Math.round(width * 1.15);
  if (!first || !url) return <Silhouette sex={sex?.toLowerCase()} size={width} />;
  return (
    <img
      className="person-portrait"
      src={url}
      alt="Portrait"
      width={width}
      height={height}
      style={{ objectFit: crop ? "cover" : "contain", transform: `rotate(${portraitRotation(first.edits)}deg)` }}
    />
  );
}
