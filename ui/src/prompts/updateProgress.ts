// The update strip's state: the progress the back end last published, and whether the user hid
// the strip; and what the strip shows for a progress.

export interface UpdateProgress {
  version: string;
  phase: "downloading" | "installing";
  received: number;
  total: number | null;
}

export interface StripState {
  progress: UpdateProgress | null;
  hidden: boolean;
}

export const NO_STRIP: StripState = { progress: null, hidden: false };

function asProgress(payload: unknown): UpdateProgress | null {
  if (payload === null || typeof payload !== "object") return null;
  const { version, phase, received, total } = payload as Record<string, unknown>;
  if (typeof version !== "string" || (phase !== "downloading" && phase !== "installing") || typeof received !== "number") return null;
  return { version, phase, received, total: typeof total === "number" ? total : null };
}

// A new progress: a download that starts again (or the end of one) shows a hidden strip again.
export function progressArrived(state: StripState, payload: unknown): StripState {
  const progress = asProgress(payload);
  const restart = progress === null || (progress.phase === "downloading" && progress.received === 0);
  return { progress, hidden: restart ? false : state.hidden };
}

// The user asked to see the strip again.
export function progressRevealed(state: StripState, payload: unknown): StripState {
  const progress = asProgress(payload);
  return progress === null ? state : { progress, hidden: false };
}

export function megabytes(bytes: number): string {
  return `${(bytes / 1048576).toFixed(1)} MB`;
}

export interface StripView {
  title: string;
  detail: string;
  // A bar without a value shows that work goes on without saying how far.
  value: number | null;
  max: number | null;
}

export function stripView({ version, phase, received, total }: UpdateProgress): StripView {
  if (phase === "installing") return { title: `Installing Kivora ${version}…`, detail: "Kivora will restart when it is done.", value: null, max: null };
  const title = `Downloading Kivora ${version}…`;
  if (total !== null && total > 0) {
    return { title, detail: `${megabytes(received)} of ${megabytes(total)}`, value: Math.min(received, total), max: total };
  }
  return { title, detail: received === 0 ? "Starting…" : megabytes(received), value: null, max: null };
}
