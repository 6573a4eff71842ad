// A record's web links and tasks in a disclosure, as the source and repository editors show them.
import { Notice } from "../controls/Notice";
import { linksAndTasksCaption } from "../sources/recordExtras";
import type { LinkTarget } from "./model";
import { openCount, useLinksAndTasks } from "./PersonAttachmentsPane";
import { RecordTasksPanel } from "./RecordTasksPanel";
import { WebLinksPanel } from "./WebLinksPanel";

export function RecordLinksAndTasks({ target }: { target: LinkTarget }) {
  const { links, tasks, changed } = useLinksAndTasks(target, 0, true, true);
  return (
    <details className="record-links-and-tasks">
      <summary>{linksAndTasksCaption(links.data?.length ?? 0, openCount(tasks.data))}</summary>
      <p className="hint">Web links and tasks are saved as you change them; undo with Ctrl+Z.</p>
      <WebLinksPanel target={target} links={links.data ?? []} onChanged={changed} />
      <RecordTasksPanel target={target} tasks={tasks.data ?? []} onChanged={changed} />
      <Notice error={links.error ?? tasks.error} />
    </details>
  );
}
