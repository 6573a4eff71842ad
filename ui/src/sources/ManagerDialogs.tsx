// The source and repository managers: every record sorted by name with a find field, the
// record's details, and New, Edit, Delete, Replace… and Usage…. A record still in use is not
// deleted; its message says how to move what uses it.
import { useEffect, useMemo, useState, type ReactNode } from "react";
import { failureText, invoke, useCommandAction, useCommandQuery } from "../backend/bridge";
import { ratingLabel, type CitationRow, type MasterSource, type Repository, type SourceTemplate } from "../citations/model";
import { composedNote, tileText } from "../citations/referenceNote";
import { DialogFrame } from "../controls/DialogFrame";
import { Notice } from "../controls/Notice";
import { useModernLook } from "../controls/look";
import { useBibliographyEntry } from "./bibliography";
import { RepositoryEditorDialog } from "./RepositoryEditorDialog";
import { SourceEditorDialog } from "./SourceEditorDialog";
import { deleteRecordText, foundRecord, repositoryInUseText, sortedByName, sourceInUseText, usageLabel, usagePerson, type UsageRow } from "./workspaceRules";
import "./sources.css";

interface Named {
  id: number;
}

interface ManagerProps<T extends Named> {
  title: string;
  kind: "source" | "repository";
  records: readonly T[];
  name: (record: T) => string;
  error: string | null;
  initialId: number | null;
  // Why the record may not be deleted, or null.
  inUse: (record: T) => Promise<string | null>;
  details: (record: T) => ReactNode;
  onClose: () => void;
  onChanged: () => void;
  editor: (record: T | null, done: (id: number | null) => void) => ReactNode;
  usage: (record: T, close: () => void) => ReactNode;
}

type Open = { kind: "edit"; id: number | null } | { kind: "replace" } | { kind: "usage" } | null;

function RecordManager<T extends Named>(props: ManagerProps<T>) {
  const { title, kind, name, initialId, onClose, onChanged } = props;
  const modern = useModernLook();
  const records = useMemo(() => sortedByName(props.records, name), [props.records, name]);
  const [chosen, setChosen] = useState<number | null>(initialId);
  const [find, setFind] = useState("");
  const [open, setOpen] = useState<Open>(null);
  const [refusal, setRefusal] = useState<string | null>(null);
  const action = useCommandAction(onChanged);
  const selected = records.find((record) => record.id === chosen) ?? records[0] ?? null;
  const choose = (id: number | null) => {
    setChosen(id);
    setRefusal(null);
  };

  const remove = async () => {
    if (!selected) return;
    const reason = await action.run(() => props.inUse(selected));
    if (reason === undefined) return;
    if (reason !== null) return setRefusal(reason);
    if (!globalThis.confirm(deleteRecordText(kind, name(selected)))) return;
    const command = kind === "source" ? "delete_source" : "delete_repository";
    if (await action.run(() => invoke(command, { id: selected.id }).then(() => true))) choose(null);
  };

  return (
    <DialogFrame
      title={title}
      onClose={onClose}
      size="wide"
      className="record-manager"
      footer={
        <button type="button" className={modern ? "m-button primary" : undefined} onClick={onClose}>
          Close
        </button>
      }
    >
      <label className="field">
        <span className="field-label">Find:</span>
        <input
          type="search"
          data-autofocus
          value={find}
          onChange={(event) => {
            setFind(event.target.value);
            const found = foundRecord(records, name, event.target.value);
            if (found) choose(found.id);
          }}
        />
      </label>
      <div className="record-manager-body">
        <ul className="record-manager-list" aria-label={title}>
          {records.map((record) => (
            <li key={record.id}>
              <button type="button" aria-pressed={record.id === selected?.id} onClick={() => choose(record.id)} onDoubleClick={() => setOpen({ kind: "edit", id: record.id })}>
                {name(record)}
              </button>
            </li>
          ))}
        </ul>
        <div className="record-manager-details">{selected && props.details(selected)}</div>
      </div>
      <p className="hint">{`Total ${kind === "source" ? "Sources" : "Repositories"}: ${records.length}`}</p>
      <div className="dialog-actions record-manager-actions">
        <button type="button" onClick={() => setOpen({ kind: "edit", id: null })}>
          New
        </button>
        <button type="button" disabled={!selected || action.busy} onClick={() => void remove()}>
          Delete
        </button>
        <button type="button" disabled={!selected} onClick={() => selected && setOpen({ kind: "edit", id: selected.id })}>
          Edit
        </button>
        <button type="button" disabled={records.length < 2 || !selected} onClick={() => setOpen({ kind: "replace" })}>
          Replace…
        </button>
        <button type="button" disabled={!selected} onClick={() => setOpen({ kind: "usage" })}>
          Usage…
        </button>
      </div>
      <Notice error={refusal ?? props.error ?? action.error} onDismiss={refusal ? () => setRefusal(null) : action.clearError} />
      {open?.kind === "edit" &&
        props.editor(open.id === null ? null : (records.find((record) => record.id === open.id) ?? null), (id) => {
          setOpen(null);
          if (id !== null) {
            choose(id);
            onChanged();
          }
        })}
      {open?.kind === "replace" && selected && (
        <ReplaceDialog
          kind={kind}
          current={selected}
          others={records.filter((record) => record.id !== selected.id)}
          name={name}
          onClose={() => setOpen(null)}
          onReplaced={(id) => {
            setOpen(null);
            choose(id);
            onChanged();
          }}
        />
      )}
      {open?.kind === "usage" && selected && props.usage(selected, () => setOpen(null))}
    </DialogFrame>
  );
}

function ReplaceDialog<T extends Named>({
  kind,
  current,
  others,
  name,
  onClose,
  onReplaced,
}: {
  kind: "source" | "repository";
  current: T;
  others: readonly T[];
  name: (record: T) => string;
  onClose: () => void;
  onReplaced: (id: number) => void;
}) {
  const [with_, setWith] = useState<number | null>(others[0]?.id ?? null);
  const action = useCommandAction();
  const replace = async () => {
    if (with_ === null) return;
    const command = kind === "source" ? "replace_source" : "replace_repository";
    if (await action.run(() => invoke(command, { id: current.id, with: with_ }).then(() => true))) onReplaced(with_);
  };
  const moved = kind === "source" ? "Every citation of this source moves to the replacement" : "Every source of this repository moves to the replacement";
  return (
    <DialogFrame
      title={kind === "source" ? "Replace Source" : "Replace Repository"}
      onClose={onClose}
      size="narrow"
      className="replace-dialog"
      footer={
        <>
          <button type="button" onClick={onClose}>
            Cancel
          </button>
          <button type="button" disabled={with_ === null || action.busy} onClick={() => void replace()}>
            Replace
          </button>
        </>
      }
    >
      <label className="field">
        <span className="field-label">{`Replace ${name(current)} with:`}</span>
        <select value={with_ ?? ""} onChange={(event) => setWith(Number(event.target.value))}>
          {others.map((record) => (
            <option key={record.id} value={record.id}>
              {name(record)}
            </option>
          ))}
        </select>
      </label>
      <p className="hint">{`${moved}, and ${name(current)} is then deleted. You can undo this with Ctrl+Z.`}</p>
      <Notice error={action.error} />
    </DialogFrame>
  );
}

// --- Sources --------------------------------------------------------------------------------

export interface ManageSourcesDialogProps {
  revision: number;
  onClose: () => void;
  onChanged: () => void;
  onPerson: (id: number) => void;
}

const sourceTitle = (source: MasterSource) => source.title;
const repositoryName = (repository: Repository) => repository.name;

export function ManageSourcesDialog({ revision, onClose, onChanged, onPerson }: ManageSourcesDialogProps) {
  const [edits, setEdits] = useState(0);
  const sources = useCommandQuery<MasterSource[]>("list_master_sources", {}, revision + edits);
  const changed = () => {
    setEdits((count) => count + 1);
    onChanged();
  };
  const inUse = async (source: MasterSource) => {
    const rows = await invoke<CitationRow[]>("source_citations", { sourceId: source.id });
    return rows.length > 0 ? sourceInUseText(source.title, rows.length) : null;
  };
  return (
    <RecordManager
      title="Sources"
      kind="source"
      records={sources.data ?? []}
      name={sourceTitle}
      error={sources.error}
      initialId={null}
      inUse={inUse}
      details={(source) => <SourceDetails source={source} revision={revision + edits} />}
      onClose={onClose}
      onChanged={changed}
      editor={(source, done) => <SourceEditorDialog source={source} onClose={() => done(null)} onSaved={(id) => done(id)} />}
      usage={(source, close) => <SourceUsageDialog source={source} onClose={close} onPerson={onPerson} />}
    />
  );
}

// The note a citation of the source would have, its own parts shown as placeholders.
export const sampleNote = (source: MasterSource, repository: Repository | null) =>
  composedNote({ page: "[citation detail]", comment: "[citation text]", includeComment: true, webAddress: "", includeWeb: false, guidance: null }, source, repository);

function SourceDetails({ source, revision }: { source: MasterSource; revision: number }) {
  const rows = useCommandQuery<CitationRow[]>("source_citations", { sourceId: source.id }, revision);
  const entry = useBibliographyEntry(source.id, revision);
  const repositories = useCommandQuery<Repository[]>("list_repositories", {}, revision);
  const templates = useCommandQuery<SourceTemplate[]>("list_source_templates", {}, revision);
  const templateId = (rows.data ?? []).find((row) => row.template_id)?.template_id ?? null;
  const template = templateId === null ? null : ((templates.data ?? []).find((item) => item.id === templateId)?.name ?? templateId);
  const repository = (repositories.data ?? []).find((item) => item.id === source.repository_id) ?? null;
  return (
    <dl className="record-manager-facts">
      <dt>Template name</dt>
      <dd>{template ?? "No template used"}</dd>
      <dt>Source list entry</dt>
      <dd>{entry}</dd>
      <dt>Sample full reference note</dt>
      <dd>{sampleNote(source, repository)}</dd>
    </dl>
  );
}

type EachLoad<T, R> = { rows: { item: T; value: R }[]; error: string | null };

// One command for each of the items, asked for at once; the first failure is the whole answer.
// The loader must be a fixed function, or each render would ask again.
function useEachLoaded<T, R>(items: readonly T[] | null, load: (item: T) => Promise<R>): EachLoad<T, R> {
  const [result, setResult] = useState<EachLoad<T, R>>({ rows: [], error: null });
  useEffect(() => {
    if (!items) return;
    let current = true;
    Promise.all(items.map((item) => load(item).then((value) => ({ item, value })))).then(
      (rows) => current && setResult({ rows, error: null }),
      (failure: unknown) => current && setResult({ rows: [], error: failureText(failure) }),
    );
    return () => {
      current = false;
    };
  }, [items, load]);
  return result;
}

const usageOf = (row: CitationRow) => invoke<UsageRow[]>("citation_usage", { id: row.id });
const citationsOf = (source: MasterSource) => invoke<CitationRow[]>("source_citations", { sourceId: source.id });

// How a usage dialog words a citation: its own note, else its footnote completed, else the note
// composed from its source.
function useCitationWording(): (row: CitationRow) => string {
  const sources = useCommandQuery<MasterSource[]>("list_master_sources");
  const repositories = useCommandQuery<Repository[]>("list_repositories");
  return (row) => tileText(row, sources.data ?? [], repositories.data ?? []);
}

function UsageFrame({ title, error, empty, onClose, children }: { title: string; error: string | null; empty: string | null; onClose: () => void; children: ReactNode }) {
  return (
    <DialogFrame
      title={title}
      onClose={onClose}
      size="wide"
      footer={
        <button type="button" onClick={onClose}>
          Close
        </button>
      }
    >
      <Notice error={error} />
      {children}
      {empty && <p className="hint">{empty}</p>}
    </DialogFrame>
  );
}

function SourceUsageDialog({ source, onClose, onPerson }: { source: MasterSource; onClose: () => void; onPerson: (id: number) => void }) {
  const citations = useCommandQuery<CitationRow[]>("source_citations", { sourceId: source.id });
  const usage = useEachLoaded(citations.data, usageOf);
  const wording = useCitationWording();
  const repositories = useCommandQuery<Repository[]>("list_repositories");
  const holder = (repositories.data ?? []).find((item) => item.id === source.repository_id)?.name ?? "-";
  return (
    <UsageFrame title="Source Usage" error={citations.error ?? usage.error} empty={citations.data?.length === 0 ? "No source citations use this source." : null} onClose={onClose}>
      <p>
        Source Title: <strong>{source.title}</strong>
      </p>
      <p>
        Repository: <strong>{holder}</strong>
      </p>
      <ul className="usage-list" aria-label="Usage">
        {usage.rows.map(({ item: row, value: supports }) => (
          <li key={row.id}>
            <strong>{wording(row)}</strong>
            <ul>
              {supports.map((item) => (
                <li key={`${item.kind}:${item.id}`} onDoubleClick={() => item.person_id != null && onPerson(item.person_id)}>
                  {`${item.person_id != null ? usagePerson(item) : "(unassigned)"} · ${usageLabel(item)} · ${ratingLabel(item.certainty)}`}
                </li>
              ))}
            </ul>
          </li>
        ))}
      </ul>
    </UsageFrame>
  );
}

// Each source kept at the repository with its citations.
function RepositoryUsageDialog({ repository, sources, onClose }: { repository: Repository; sources: readonly MasterSource[] | null; onClose: () => void }) {
  const kept = useMemo(() => sources?.filter((source) => source.repository_id === repository.id) ?? null, [sources, repository.id]);
  const citations = useEachLoaded(kept, citationsOf);
  const wording = useCitationWording();
  return (
    <UsageFrame title="Repository Usage" error={citations.error} empty={kept?.length === 0 ? "No sources are kept at this repository." : null} onClose={onClose}>
      <ul className="usage-list" aria-label="Usage">
        {citations.rows.map(({ item: source, value: rows }) => (
          <li key={source.id}>
            <strong>{source.title}</strong>
            <ul>
              {rows.map((row) => (
                <li key={row.id}>{wording(row)}</li>
              ))}
            </ul>
          </li>
        ))}
      </ul>
    </UsageFrame>
  );
}

// --- Repositories ---------------------------------------------------------------------------


export interface ManageRepositoriesDialogProps {
  revision: number;
  repositoryId: number | null;
  onClose: () => void;
  onChanged: () => void;
}

export function ManageRepositoriesDialog({ revision, repositoryId, onClose, onChanged }: ManageRepositoriesDialogProps) {
  const [edits, setEdits] = useState(0);
  const repositories = useCommandQuery<Repository[]>("list_repositories", {}, revision + edits);
  const sources = useCommandQuery<MasterSource[]>("list_master_sources", {}, revision + edits);
  const changed = () => {
    setEdits((count) => count + 1);
    onChanged();
  };
  const inUse = async (repository: Repository) => {
    const kept = (await invoke<MasterSource[]>("list_master_sources")).filter((source) => source.repository_id === repository.id);
    return kept.length > 0 ? repositoryInUseText(repository.name, kept.length) : null;
  };
  return (
    <RecordManager
      title="Repositories"
      kind="repository"
      records={repositories.data ?? []}
      name={repositoryName}
      error={repositories.error ?? sources.error}
      initialId={repositoryId}
      inUse={inUse}
      details={(repository) => (
        <dl className="record-manager-facts">
          <dt>Name:</dt>
          <dd>{repository.name}</dd>
          <dt>Address:</dt>
          <dd>{repository.address ?? ""}</dd>
          <dt>Phone Number:</dt>
          <dd>{repository.phone ?? ""}</dd>
          <dt>Email Address:</dt>
          <dd>{repository.email ?? ""}</dd>
        </dl>
      )}
      onClose={onClose}
      onChanged={changed}
      editor={(repository, done) => <RepositoryEditorDialog repository={repository} onClose={() => done(null)} onSaved={(id) => done(id)} />}
      usage={(repository, close) => <RepositoryUsageDialog repository={repository} sources={sources.data} onClose={close} />}
    />
  );
}
