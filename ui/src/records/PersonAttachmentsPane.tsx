// What is attached to a person: notes, media (with the portrait), web links and tasks.
import { useState, type ReactNode } from "react";
import { invoke, isPortraitImage, useCommandAction, useCommandQuery } from "../backend/bridge";
import { Notice } from "../controls/Notice";
import { useModernLook } from "../controls/look";
import { MediaTable } from "./MediaAttachmentList";
import { MediaLinkForm } from "./MediaLinkForm";
import { factSummary, personDisplayName, type Fact, type LinkTarget, type MediaRecord, type Note, type PersonRecord, type Task, type WebLink } from "./model";
import { RecordNotes } from "./NotesEditor";
import { RecordTabs } from "./RecordTabs";
import { RecordTasksPanel } from "./RecordTasksPanel";
import { WebLinksPanel } from "./WebLinksPanel";
import "./records.css";

export type AttachmentSection = "notes" | "media" | "links" | "tasks";

export const openCount = (tasks: Task[] | null) => (tasks ?? []).filter((task) => !task.complete).length;

// The web links and tasks of a record, fetched again for each revision and after each change;
// `version` counts both, for what else the record's changes refresh.
export function useLinksAndTasks(target: LinkTarget, revision: number, links: boolean, tasks: boolean) {
  const [changes, setChanges] = useState(0);
  const version = revision + changes;
  const linkList = useCommandQuery<WebLink[]>("list_web_links", { target }, version, links);
  const taskList = useCommandQuery<Task[]>("list_tasks", { filter: { target } }, version, tasks);
  return { links: linkList, tasks: taskList, version, changed: () => setChanges((count) => count + 1) };
}

function PersonMedia({ person, items, refresh, onChanged }: { person: PersonRecord; items: MediaRecord[]; refresh: () => void; onChanged: () => void }) {
  const target = { kind: "person", id: person.id };
  const action = useCommandAction(() => {
    refresh();
    onChanged();
  });
  const portrait = (mediaId: number | null) => void action.run(() => invoke("set_person_portrait", { personId: person.id, mediaId }));
  const unlink = (item: MediaRecord) => {
    if (!globalThis.confirm(`Unlink ${item.file_name} from this person? You can undo this with Ctrl+Z.`)) return;
    void action.run(() => invoke("media_remove_link", { mediaId: item.id, target }));
  };
  return (
    <section className="person-media" aria-label="Person media">
      <MediaLinkForm target={target} label="Media file path" placeholder="Choose a file to link to this person" action={action} />
      <Notice error={action.error} onDismiss={action.clearError} />
      {items.length === 0 ? (
        <div className="empty-state">
          <h4>Person media</h4>
          <p>Click the New button to link a media item to this person.</p>
        </div>
      ) : (
        <MediaTable
          items={items}
          columns={["File", "Status", "Portrait"]}
          missing="Missing or external"
          busy={action.busy}
          onUnlink={unlink}
          extra={(item) =>
            item.portrait ? (
              <button
                type="button"
                title="This picture is the portrait. Click to show the silhouette instead."
                aria-label={`Stop using ${item.file_name} as the portrait`}
                disabled={action.busy}
                onClick={() => portrait(null)}
              >
                ✓ Portrait
              </button>
            ) : (
              isPortraitImage(item.file_name) && (
                <button type="button" aria-label={`Use ${item.file_name} as the portrait`} disabled={action.busy} onClick={() => portrait(item.id)}>
                  Set as Portrait
                </button>
              )
            )
          }
        />
      )}
    </section>
  );
}

export interface PersonAttachmentsPaneProps {
  person: PersonRecord;
  revision: number;
  onChanged: () => void;
  // The one section to show, without tabs; without it the pane offers all four in tabs.
  section?: AttachmentSection;
}

export function PersonAttachmentsPane({ person, revision, onChanged, section }: PersonAttachmentsPaneProps) {
  const [tab, setTab] = useState<AttachmentSection>("notes");
  const shows = (which: AttachmentSection) => section === undefined || section === which;
  const target = { kind: "person", id: person.id };
  const media = useCommandQuery<MediaRecord[]>("media_for", { target }, revision, shows("media"));
  const { links, tasks, changed } = useLinksAndTasks(target, revision, shows("links"), shows("tasks"));
  const after = () => {
    changed();
    onChanged();
  };
  const shown = section ?? tab;
  const body =
    shown === "notes" ? (
      <RecordNotes notes={person.notes ?? []} target={target} onChanged={onChanged} />
    ) : shown === "media" ? (
      <PersonMedia person={person} items={media.data ?? []} refresh={media.refresh} onChanged={onChanged} />
    ) : shown === "links" ? (
      <WebLinksPanel target={target} links={links.data ?? []} onChanged={after} />
    ) : (
      <RecordTasksPanel target={target} tasks={tasks.data ?? []} onChanged={after} targetLabel={personDisplayName(person)} currentPerson={person} />
    );
  if (section !== undefined) return <div className="person-attachments">{body}</div>;
  return (
    <div className="person-attachments">
      <RecordTabs
        label="Person"
        selected={tab}
        onSelect={setTab}
        tabs={[
          { key: "notes", label: "Notes", count: person.notes?.length ?? 0 },
          { key: "media", label: "Media", count: media.data?.length ?? 0 },
          { key: "links", label: "Web Links", count: links.data?.length ?? 0 },
          { key: "tasks", label: "Tasks", count: openCount(tasks.data) },
        ]}
      >
        {body}
      </RecordTabs>
      <Notice error={media.error ?? links.error ?? tasks.error} />
    </div>
  );
}

// `sources`, when given, is the body of a "Sources" tab.
export function FactTabs({
  fact,
  person,
  revision,
  onChanged,
  sources,
}: {
  fact: Fact;
  person?: PersonRecord | null;
  revision: number;
  onChanged: () => void;
  sources?: ReactNode;
}) {
  const modern = useModernLook();
  const [tab, setTab] = useState<"sources" | "notes" | "links" | "tasks">("notes");
  const target = { kind: "fact", id: fact.id };
  const { links, tasks, version, changed } = useLinksAndTasks(target, revision, true, true);
  const notes = useCommandQuery<Note[]>("notes_for", { target }, version);
  const after = () => {
    changed();
    onChanged();
  };
  return (
    <RecordTabs
      label={modern ? "Fact notes, web links and tasks" : "Fact details"}
      selected={tab}
      onSelect={setTab}
      tabs={[
        ...(sources ? [{ key: "sources" as const, label: "Sources" }] : []),
        { key: "notes", label: "Notes", count: notes.data ? notes.data.length : fact.note_count },
        { key: "links", label: modern ? "Web links" : "Web Links", count: links.data ? links.data.length : fact.web_link_count },
        { key: "tasks", label: "Tasks", count: openCount(tasks.data) },
      ]}
    >
      {tab === "sources" && sources ? (
        sources
      ) : tab === "notes" ? (
        <RecordNotes notes={notes.data ?? []} target={target} onChanged={after} />
      ) : tab === "links" ? (
        <WebLinksPanel target={target} links={links.data ?? []} onChanged={after} />
      ) : (
        <RecordTasksPanel target={target} tasks={tasks.data ?? []} onChanged={after} targetLabel={factSummary(fact, ", ")} currentPerson={person} />
      )}
    </RecordTabs>
  );
}
