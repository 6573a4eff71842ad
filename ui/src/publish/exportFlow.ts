// Saving a report, chart or book file: the save dialog, the back end's check for a file in the
// way, and the export command, asking before a file is replaced.
import { failureText, invoke } from "../backend/bridge";

export interface ExportSteps {
  // The kind of file for the save dialog: "pdf", "csv", or a chart or book kind.
  kind: string;
  defaultName?: string;
  command: string;
  args: Record<string, unknown>;
  // Asks the user a yes-or-no question.
  confirm: (question: string) => Promise<boolean>;
}

const OVERWRITE = "Confirm overwrite:";

// A title as a file name: characters that no file name may hold become "_".
export function fileNameOf(title: string, extension: string): string {
  return `${title.replace(/[<>:"/\\|?*\u0000-\u001f]/g, "_")}.${extension}`;
}

// The path written, or null when the user cancelled the dialog or the replacement. Other
// failures reject with their text.
export async function exportFile(steps: ExportSteps): Promise<string | null> {
  const path = await invoke<string | null>("choose_path", {
    kind: steps.kind,
    save: true,
    ...(steps.defaultName ? { defaultName: steps.defaultName } : {}),
  });
  if (!path) return null;
  // The native dialog has already asked about a file that is there.
  const confirmed = await invoke<boolean>("export_path_exists", { path }).then(
    (exists) => exists === true,
    () => false,
  );
  try {
    await invoke(steps.command, { path, ...steps.args, overwrite: confirmed });
    return path;
  } catch (failure) {
    const text = failureText(failure);
    if (!text.includes(OVERWRITE)) throw text;
  }
  if (!(await steps.confirm(`Replace the existing file “${path}”?`))) return null;
  await invoke(steps.command, { path, ...steps.args, overwrite: true }).catch((failure: unknown) => {
    throw failureText(failure);
  });
  return path;
}

// Tells the usage statistics of an export once its file was written ("report_exported",
// "chart_exported", "book_exported"); the back end keeps or drops it, and a failure is ignored.
export function trackExport(name: string, props: Record<string, string> = {}): void {
  invoke("track_ui_event", { name, props }).catch(() => {});
}
