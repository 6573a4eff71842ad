// Find and Replace over names, places, fact descriptions, notes and source titles: a preview
// whose rows can be left out, then one replacement that a single undo reverses.
import { useEffect, useRef, useState } from "react";
import { failureText, invoke, useCommandAction } from "../backend/bridge";
import { DialogFrame } from "../controls/DialogFrame";
import { Notice } from "../controls/Notice";
import { RequestSequence } from "../controls/RequestSequence";
import { countPhrase } from "../format/counts";
import { FIRST_FIELDS, REPLACE_FIELDS, chosenKeys, matchKey, type FindReplaceRequest, type ReplaceField, type ReplaceMatch } from "./findReplace";
import type { ToolDialogInput } from "./toolDialog";
import "./tools.css";

export type FindReplaceDialogProps = ToolDialogInput;

interface Preview {
  matches: ReplaceMatch[];
  checked: Set<string>;
}

export function FindReplaceDialog({ revision, onClose, onDone, onPerson }: FindReplaceDialogProps) {
  const [request, setRequest] = useState<FindReplaceRequest>({ find: "", replace: "", match_case: false, whole_word: false, fields: [...FIRST_FIELDS] });
  const [preview, setPreview] = useState<Preview | null>(null);
  const [previewError, setPreviewError] = useState<string | null>(null);
  const previews = useRef(new RequestSequence());
  const action = useCommandAction();

  // Results stand only for the inputs and the tree they were found with.
  const drop = () => {
    previews.current.invalidate();
    setPreview(null);
  };
  useEffect(drop, [revision]);
  const edit = (change: Partial<FindReplaceRequest>) => {
    drop();
    setRequest((current) => ({ ...current, ...change }));
  };
  const toggleField = (field: ReplaceField, on: boolean) => edit({ fields: on ? [...request.fields, field] : request.fields.filter((each) => each !== field) });

  const find = async () => {
    const asked = previews.current.begin();
    setPreviewError(null);
    try {
      const matches = await invoke<ReplaceMatch[]>("find_replace_preview", { request });
      if (!previews.current.superseded(asked)) setPreview({ matches, checked: new Set(matches.map(matchKey)) });
    } catch (failure) {
      if (!previews.current.superseded(asked)) setPreviewError(failureText(failure));
    }
  };
  const apply = (only: { field: ReplaceField; id: number }[] | null) =>
    void action.run(async () => {
      const changed = await invoke<number>("find_replace_apply", only ? { request, only } : { request });
      onDone(`Replaced “${request.find}” in ${countPhrase(changed, "record", "records")}. Undo reverses the whole replacement.`);
      onClose();
    });

  const openPerson = (id: number) => {
    onClose();
    onPerson(id);
  };
  const canFind = request.find !== "" && request.fields.length > 0 && !action.busy;
  const found = preview !== null && preview.matches.length > 0;
  return (
    <DialogFrame
      title="Find and Replace"
      onClose={onClose}
      size="wide"
      footer={
        <>
          <button type="button" onClick={onClose}>
            Close
          </button>
          <button type="button" disabled={!found || preview.checked.size === 0 || action.busy} onClick={() => preview && apply(chosenKeys(preview.matches, preview.checked))}>
            Replace Selected
          </button>
          <button type="button" disabled={!found || action.busy} onClick={() => apply(null)}>
            Replace All
          </button>
        </>
      }
    >
      <form
        className="tool-form"
        onSubmit={(submitted) => {
          submitted.preventDefault();
          if (canFind) void find();
        }}
      >
        <label className="field">
          <span className="field-label">Find</span>
          <input data-autofocus type="text" value={request.find} onChange={(event) => edit({ find: event.currentTarget.value })} />
        </label>
        <label className="field">
          <span className="field-label">Replace with</span>
          <input type="text" value={request.replace} onChange={(event) => edit({ replace: event.currentTarget.value })} />
        </label>
        <div className="tool-row-group">
          <label className="check">
            <input type="checkbox" checked={request.match_case} onChange={(event) => edit({ match_case: event.currentTarget.checked })} />
            Match case
          </label>
          <label className="check">
            <input type="checkbox" checked={request.whole_word} onChange={(event) => edit({ whole_word: event.currentTarget.checked })} />
            Whole words only
          </label>
        </div>
        <fieldset className="tool-row-group">
          <legend>Search in</legend>
          {REPLACE_FIELDS.map(([field, label]) => (
            <label key={field} className="check">
              <input type="checkbox" checked={request.fields.includes(field)} onChange={(event) => toggleField(field, event.currentTarget.checked)} />
              {label}
            </label>
          ))}
        </fieldset>
        <div>
          <button type="submit" disabled={!canFind}>
            Find
          </button>
        </div>
        <Notice error={previewError} onDismiss={() => setPreviewError(null)} />
        <Notice error={action.error} onDismiss={action.clearError} />
        {preview && <Matches find={request.find} preview={preview} onChecked={setPreview} onPerson={openPerson} />}
      </form>
    </DialogFrame>
  );
}

function Matches({ find, preview, onChecked, onPerson }: { find: string; preview: Preview; onChecked: (next: Preview) => void; onPerson: (id: number) => void }) {
  const { matches, checked } = preview;
  if (matches.length === 0) return <p className="muted">{`No matches for “${find}”.`}</p>;
  const check = (keys: string[], on: boolean) => {
    const next = new Set(checked);
    keys.forEach((key) => (on ? next.add(key) : next.delete(key)));
    onChecked({ matches, checked: next });
  };
  return (
    <>
      <p>{`${countPhrase(matches.length, "match", "matches")} — clear a row to leave it unchanged. Double-click a person's row to go to them.`}</p>
      <div className="tool-table-wrap">
        <table className="tool-table find-replace-matches">
          <thead>
            <tr>
              <th>
                <input type="checkbox" aria-label="All rows" checked={checked.size === matches.length} onChange={(event) => check(matches.map(matchKey), event.currentTarget.checked)} />
              </th>
              <th>In</th>
              <th>Record</th>
              <th>Current</th>
              <th>Replacement</th>
            </tr>
          </thead>
          <tbody>
            {matches.map((match) => {
              const key = matchKey(match);
              const personId = match.person_id;
              return (
                <tr key={key} onDoubleClick={personId != null ? () => onPerson(personId) : undefined}>
                  <td>
                    <input type="checkbox" aria-label={match.record} checked={checked.has(key)} onChange={(event) => check([key], event.currentTarget.checked)} />
                  </td>
                  <td>{match.field_label}</td>
                  <td>{match.record}</td>
                  <td>{match.before}</td>
                  <td>{match.after}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
    </>
  );
}
