// The Research Tasks workspace: the tree's research tasks at full size with their filters, and
// the research tags of the current person.
import type { RecordLink } from "../backend/records";
import { useModernLook } from "../controls/look";
import { ResearchTaskList } from "../records/ResearchTaskList";
import { personLabel } from "../records/researchTasks";
import { ResearchTags } from "./ResearchTags";
import "./research.css";

export interface ResearchWorkspaceProps {
  revision: number;
  selectedPersonId: number | null;
  selectedPersonName: string | null;
  onChanged: () => void;
  onPerson: (id: number) => void;
  onRecordLink: (link: RecordLink) => void;
}

export function ResearchWorkspace({ revision, selectedPersonId, selectedPersonName, onRecordLink }: ResearchWorkspaceProps) {
  const modern = useModernLook();
  const person = selectedPersonId === null ? null : personLabel(selectedPersonId, selectedPersonName);
  return (
    <div className={modern ? "m-page research-workspace" : "research-workspace research-workspace--classic"}>
      <ResearchTaskList revision={revision} personId={selectedPersonId} personName={selectedPersonName} onRecordLink={onRecordLink} />
      <ResearchTags revision={revision} personId={selectedPersonId} personLabel={person} />
    </div>
  );
}
