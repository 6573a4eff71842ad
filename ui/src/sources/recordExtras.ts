// The web links and tasks a source or repository editor shows under its form, and the media
// lists of the Sources workspace. Their editors sit in the record editors' layer above this
// one, so whoever holds them hands them in.
import { createContext, type ComponentType } from "react";
import type { LinkTarget } from "../citations/model";

export const RecordLinksAndTasksContext = createContext<ComponentType<{ target: LinkTarget }> | null>(null);

// The media of a record, as the Sources workspace shows them for a citation and its source.
export interface RecordMediaProps {
  target: LinkTarget;
  title: string;
  noun: string;
  revision: number;
  onChanged: () => void;
  compact?: boolean;
}

export const RecordMediaContext = createContext<ComponentType<RecordMediaProps> | null>(null);

// "Web links and tasks (2 web links, 1 open task)": the counts only when there are any.
export function linksAndTasksCaption(links: number, openTasks: number): string {
  const counts = [
    links > 0 ? `${links} web link${links === 1 ? "" : "s"}` : "",
    openTasks > 0 ? `${openTasks} open task${openTasks === 1 ? "" : "s"}` : "",
  ].filter((part) => part !== "");
  return counts.length > 0 ? `Web links and tasks (${counts.join(", ")})` : "Web links and tasks";
}
