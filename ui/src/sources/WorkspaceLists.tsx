// The Sources workspace's two long lists, the sources and the citations of the chosen one, drawn
// a page at a time, so that typing or choosing elsewhere in the workspace redraws neither, and a
// new choice only the rows it changes: a tree may hold ten thousand sources, and a source
// thousands of citations.
import { memo } from "react";
import { citationLabel } from "../citations/referenceNote";
import type { CitationRow, MasterSource, Repository } from "../citations/model";
import { useGrowingLimit } from "./growingLimit";
import type { ListBy, SourceGroup } from "./workspaceRules";

interface SourceListProps {
  modern: boolean;
  // The modern look's groups; the classic look lists `listed`.
  groups: readonly SourceGroup[];
  listed: readonly MasterSource[];
  holders: ReadonlyMap<number, Repository>;
  listBy: ListBy;
  // Names what is listed: a new find starts again at one page.
  listKey: string;
  chosenId: number | null;
  onChoose: (id: number) => void;
  onOpen: (source: MasterSource) => void;
}

export const SourceList = memo(function SourceList({ modern, groups, listed, holders, listBy, listKey, chosenId, onChoose, onOpen }: SourceListProps) {
  const drawn = modern ? groups.flatMap((group) => group.sources) : listed;
  const { limit, endRef } = useGrowingLimit(listKey, drawn.findIndex((item) => item.id === chosenId));
  let left = limit;
  // The first `left` rows of the list as drawn, group by group.
  const take = (items: readonly MasterSource[]) => {
    const taken = items.slice(0, Math.max(0, left));
    left -= taken.length;
    return taken;
  };
  const row = (item: MasterSource) => {
    const holder = !modern && listBy === "repository" ? holders.get(item.repository_id ?? -1) : undefined;
    return <SourceRow key={item.id} item={item} prefix={holder ? `${holder.name} — ` : ""} pressed={item.id === chosenId} onChoose={onChoose} onOpen={onOpen} />;
  };
  return (
    <ul className="sources-list" aria-label="Sources list">
      {modern
        ? groups.map((group) => {
            const shown = take(group.sources);
            return (
              shown.length > 0 && (
                <li key={group.name} className="source-group">
                  <h4>{group.name}</h4>
                  <ul>{shown.map(row)}</ul>
                </li>
              )
            );
          })
        : take(listed).map(row)}
      {limit < drawn.length && <li ref={endRef} className="list-more" aria-hidden="true" />}
    </ul>
  );
});

interface SourceRowProps {
  item: MasterSource;
  prefix: string;
  pressed: boolean;
  onChoose: (id: number) => void;
  onOpen: (source: MasterSource) => void;
}

const SourceRow = memo(function SourceRow({ item, prefix, pressed, onChoose, onOpen }: SourceRowProps) {
  return (
    <li>
      <button type="button" className="source-row" aria-pressed={pressed} onClick={() => onChoose(item.id)} onDoubleClick={() => onOpen(item)}>
        {prefix}
        {item.title}
      </button>
    </li>
  );
});

interface CitationListProps {
  rows: readonly CitationRow[];
  chosenId: number | null;
  // The classic look draws a grid.
  modern: boolean;
  // The unlinked citations name their sources too.
  unlinked: boolean;
  listKey: string;
  onChoose: (id: number) => void;
  onOpen: (row: CitationRow) => void;
}

export const CitationList = memo(function CitationList({ rows, chosenId, modern, unlinked, listKey, onChoose, onOpen }: CitationListProps) {
  const { limit, endRef } = useGrowingLimit(listKey, rows.findIndex((row) => row.id === chosenId));
  const drawn = rows.slice(0, limit).map((row) => {
    const props = { row, pressed: row.id === chosenId, unlinked, onChoose, onOpen };
    return modern ? <CitationListRow key={row.id} {...props} /> : <CitationGridRow key={row.id} {...props} />;
  });
  if (modern) {
    return (
      <ul className="citations-list" aria-label="Citations list">
        {drawn}
        {limit < rows.length && <li ref={endRef} className="list-more" aria-hidden="true" />}
      </ul>
    );
  }
  return (
    <table className="citations-grid" aria-label="Citations list">
      <thead>
        <tr>
          <th>Has media</th>
          <th>Source citations</th>
          {unlinked && <th>Source title</th>}
          <th>Links</th>
        </tr>
      </thead>
      <tbody>
        {drawn}
        {limit < rows.length && (
          <tr ref={endRef} className="list-more" aria-hidden="true">
            <td colSpan={unlinked ? 4 : 3} />
          </tr>
        )}
      </tbody>
    </table>
  );
});

interface CitationRowProps {
  row: CitationRow;
  pressed: boolean;
  unlinked: boolean;
  onChoose: (id: number) => void;
  onOpen: (row: CitationRow) => void;
}

const CitationListRow = memo(function CitationListRow({ row, pressed, unlinked, onChoose, onOpen }: CitationRowProps) {
  return (
    <li data-id={row.id}>
      <button type="button" className="citation-row" aria-pressed={pressed} onClick={() => onChoose(row.id)} onDoubleClick={() => onOpen(row)}>
        <span className="citation-row-label">{citationLabel(row)}</span>
        {unlinked && <span className="hint"> {row.master_source_title}</span>}
        <span className="hint">{` ${row.link_count ?? 0} fact${row.link_count === 1 ? "" : "s"} · ${row.media_count ?? 0} media`}</span>
      </button>
    </li>
  );
});

// A grid row is chosen by a click anywhere on it, or by keys through its label's button.
const CitationGridRow = memo(function CitationGridRow({ row, pressed, unlinked, onChoose, onOpen }: CitationRowProps) {
  const media = row.media_count ?? 0;
  return (
    <tr data-id={row.id} aria-selected={pressed} onClick={() => onChoose(row.id)} onDoubleClick={() => onOpen(row)}>
      <td className="citation-grid-media" aria-label={media > 0 ? `${media} media` : "No media"}>
        {media > 0 ? "✓" : ""}
      </td>
      <td>
        <button type="button" className="citation-row" aria-pressed={pressed}>
          {citationLabel(row)}
        </button>
      </td>
      {unlinked && <td>{row.master_source_title}</td>}
      <td className="citation-grid-links">{row.link_count ?? 0}</td>
    </tr>
  );
});
