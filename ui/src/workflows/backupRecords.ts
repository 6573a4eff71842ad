// The parts of a backup's manifest that the backup views read.
export interface BackupManifest {
  entries: { name: string; sha256: string; size: number }[];
  includes_media: boolean;
}
