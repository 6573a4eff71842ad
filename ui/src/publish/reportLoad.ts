// Loads what a report kind needs: the snapshot, the supplement parts it asks for, the
// bibliography texts when sources are among them, and the tasks for the Task List. The snapshot
// stays the replies' texts: the engine's worker parses it (`readTreeLoad`).
import { failureText, invoke, invokeText } from "../backend/bridge";
import type { ReportKind } from "./kinds/catalogue";
import type { BibliographyEntry, ReportSupplement, ReportTask, TreeLoad } from "./reportData";

// Marks on the window's timeline, read by the publishing benchmark beside its frames.
const mark = (name: string) => performance.mark(`tree-${name}`);

export function loadReportData(kind: ReportKind): Promise<TreeLoad> {
  return loadTreeData(kind.parts, kind.key === "tasks");
}

// The snapshot alone, as the charts read it.
export async function loadSnapshot(): Promise<TreeLoad> {
  return { snapshot: await readSnapshot(), supplement: {}, bibliography: [] };
}

// The snapshot with the supplement `wanted`, and the tasks (completed ones too) when asked.
export async function loadTreeData(wanted: readonly string[], withTasks: boolean): Promise<TreeLoad> {
  const parts = [...new Set(wanted)].sort();
  try {
    const [snapshot, supplement] = await Promise.all([readSnapshot(), invoke<ReportSupplement>("report_supplement", { parts })]);
    mark("text");
    const bibliography = parts.includes("sources") ? await invoke<BibliographyEntry[]>("source_bibliography").catch(() => []) : [];
    const load: TreeLoad = { snapshot, supplement: supplement ?? {}, bibliography: bibliography ?? [] };
    if (withTasks) load.tasks = await invoke<ReportTask[]>("list_tasks", { showCompleted: true });
    return load;
  } catch (failure) {
    throw failureText(failure);
  }
}

// The back end reads the snapshot once and keeps it in parts of about a mebibyte, which come one
// reply each: one reply of a large tree's whole snapshot held the window for seconds while it was
// delivered. The next part is asked for before the last one is in, so that the back end is not
// left waiting; the window draws its frames between the replies.
async function readSnapshot(): Promise<string[]> {
  const { handle, parts } = await invoke<{ handle: number; parts: number }>("report_snapshot_parts");
  mark("kept");
  const part = (index: number) => {
    const asked = invokeText("report_snapshot_part", { handle, index });
    // Its failure is met when it is awaited; one after an earlier failure is left unheard.
    asked.catch(() => {});
    return asked;
  };
  const texts: string[] = [];
  try {
    let next = parts > 0 ? part(0) : null;
    for (let index = 0; next; index += 1) {
      const current = next;
      next = index + 1 < parts ? part(index + 1) : null;
      texts.push(await current);
    }
  } catch (failure) {
    void invoke("report_snapshot_release", { handle }).catch(() => {});
    throw failure;
  }
  return texts;
}
