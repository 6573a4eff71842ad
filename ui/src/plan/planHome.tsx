// What both looks of the Plan home page read of the open tree: its file, folder, home person
// and backups, the lead sentence, and the state of "Back up now" and the home-person dialog.
import { useState } from "react";
import { useCommandAction, useCommandQuery, type CommandAction } from "../backend/bridge";
import type { TreeInfo } from "../backend/records";
import { dayText } from "../format/dayText";
import { HomePersonDialog } from "./HomePersonDialog";
import type { PlanBackupsProps } from "./PlanBackups";
import { leadSentence, type BackupStatus, type LeadSentence } from "./planText";

export interface TreeFileInfo {
  path: string;
  size: number;
  created_at: string | null;
  modified_at: string | null;
}

export interface PlanHomeData {
  file: TreeFileInfo | null;
  folder: string | null;
  homeId: number | null;
  backups: BackupStatus | null;
  lead: LeadSentence;
  error: string | null;
  action: CommandAction;
  outcome: string | null;
  setOutcome: (text: string) => void;
  refreshBackups: () => void;
  refreshHome: () => void;
  choosingHome: boolean;
  setChoosingHome: (choosing: boolean) => void;
}

export function usePlanHome(tree: TreeInfo, revision: number, backupsRevision: number): PlanHomeData {
  const file = useCommandQuery<TreeFileInfo>("tree_file_info", {}, revision);
  const folder = useCommandQuery<{ folder: string }>("document_paths", {}, revision);
  const home = useCommandQuery<number | null>("home_person", {}, revision);
  // Both counters only grow, so their sum changes whenever either does.
  const backups = useCommandQuery<BackupStatus>("backup_status", { treePath: tree.path }, revision + backupsRevision);
  const action = useCommandAction();
  const [outcome, setOutcome] = useState<string | null>(null);
  const [choosingHome, setChoosingHome] = useState(false);
  return {
    file: file.data,
    folder: folder.data?.folder ?? null,
    homeId: typeof home.data === "number" ? home.data : null,
    backups: backups.data,
    lead: leadSentence(tree.stats, file.data?.modified_at, backups.data, Date.now() / 1000),
    error: action.error ?? file.error ?? folder.error ?? backups.error ?? home.error,
    action,
    outcome,
    setOutcome,
    refreshBackups: backups.refresh,
    refreshHome: home.refresh,
    choosingHome,
    setChoosingHome,
  };
}

export function backupsProps(home: PlanHomeData, onFileAction: (command: string) => void): Omit<PlanBackupsProps, "modern"> {
  return {
    status: home.backups,
    warning: home.lead.warning,
    action: home.action,
    outcome: home.outcome,
    onOutcome: home.setOutcome,
    onBackedUp: home.refreshBackups,
    onFileAction,
  };
}

export function HomePersonChoice({ home }: { home: PlanHomeData }) {
  if (!home.choosingHome) return null;
  return <HomePersonDialog currentId={home.homeId} onClose={() => home.setChoosingHome(false)} onSaved={home.refreshHome} />;
}

export function savedDay(text: string | null | undefined): string {
  const date = text ? new Date(text) : null;
  return date && !Number.isNaN(date.getTime()) ? dayText(date) : "—";
}
