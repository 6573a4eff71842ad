// Loads what a report kind needs: the snapshot, the supplement parts it asks for, the
// bibliography texts when sources are among them, and the tasks for the Task List. The snapshot
// stays the reply's text: the engine's worker parses it (`readTreeLoad`).
import { failureText, invoke, invokeText } from "../backend/bridge";
import type { ReportKind } from "./kinds/catalogue";
import type { BibliographyEntry, ReportSupplement, ReportTask, TreeLoad } from "./reportData";

export function loadReportData(kind: ReportKind): Promise<TreeLoad> {
  return loadTreeData(kind.parts, kind.key === "tasks");
}

// The snapshot alone, as the charts read it.
export async function loadSnapshot(): Promise<TreeLoad> {
  return { snapshot: await invokeText("report_snapshot"), supplement: {}, bibliography: [] };
}

// The snapshot with the supplement `wanted`, and the tasks (completed ones too) when asked.
export async function loadTreeData(wanted: readonly string[], withTasks: boolean): Promise<TreeLoad> {
  const parts = [...new Set(wanted)].sort();
  try {
    const [snapshot, supplement] = await Promise.all([invokeText("report_snapshot"), invoke<ReportSupplement>("report_supplement", { parts })]);
    performance.mark("tree-text");
    const bibliography = parts.includes("sources") ? await invoke<BibliographyEntry[]>("source_bibliography").catch(() => []) : [];
    const load: TreeLoad = { snapshot, supplement: supplement ?? {}, bibliography: bibliography ?? [] };
    if (withTasks) load.tasks = await invoke<ReportTask[]>("list_tasks", { showCompleted: true });
    return load;
  } catch (failure) {
    throw failureText(failure);
  }
}
