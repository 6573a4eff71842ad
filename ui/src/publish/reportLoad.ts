// Loads what a report kind needs: the snapshot, the supplement parts it asks for, the
// bibliography texts when sources are among them, and the tasks for the Task List.
import { failureText, invoke } from "../backend/bridge";
import type { ReportKind } from "./kinds/catalogue";
import { mergeReportData, type BibliographyEntry, type ReportData, type ReportSnapshot, type ReportSupplement, type ReportTask } from "./reportData";

export function loadReportData(kind: ReportKind): Promise<ReportData> {
  return loadTreeData(kind.parts, kind.key === "tasks");
}

// The snapshot with the supplement `wanted`, and the tasks (completed ones too) when asked.
export async function loadTreeData(wanted: readonly string[], withTasks: boolean): Promise<ReportData> {
  const parts = [...new Set(wanted)].sort();
  try {
    const [snapshot, supplement] = await Promise.all([
      invoke<ReportSnapshot>("report_snapshot"),
      invoke<ReportSupplement>("report_supplement", { parts }),
    ]);
    const bibliography = parts.includes("sources") ? await invoke<BibliographyEntry[]>("source_bibliography").catch(() => []) : [];
    const data = mergeReportData(snapshot, supplement ?? {}, bibliography ?? []);
    if (withTasks) data.tasks = await invoke<ReportTask[]>("list_tasks", { showCompleted: true });
    return data;
  } catch (failure) {
    throw failureText(failure);
  }
}
