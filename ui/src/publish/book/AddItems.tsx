// "Add item": a button per page type, a saved report or chart, a person's story and a picture or
// PDF file of the Media workspace.
import { memo, useState } from "react";
import { OptionGroup } from "../../controls/OptionGroup";
import { PersonPicker, type PersonChoice } from "../../controls/PersonPicker";
import type { SavedChart } from "../charts/savedCharts";
import type { ReportMedia } from "../reportData";
import type { SavedReport } from "../savedReports";
import { newId, newPage, type BookItem } from "./bookModel";
import { isPdfFile } from "./bookPlan";

const PAGE_BUTTONS = [
  ["title", "Title page"],
  ["toc", "Table of contents"],
  ["text", "Text page"],
  ["blank", "Blank page"],
  ["placeholder", "Placeholder page"],
] as const;

export interface AddItemsProps {
  reports: readonly SavedReport[];
  charts: readonly SavedChart[];
  people: readonly PersonChoice[];
  files: readonly ReportMedia[];
  writing: boolean;
  onAdd: (item: BookItem) => void;
  onStory: (personId: number) => void;
}

const fileLabel = (media: ReportMedia) => `${(media.caption ?? "").trim() || media.file_name}${isPdfFile(media.file_name) ? " (PDF)" : ""}`;

export const AddItems = memo(function AddItems({ reports, charts, people, files, writing, onAdd, onStory }: AddItemsProps) {
  const [personId, setPersonId] = useState<number | null>(null);
  const addSaved = (value: string) => {
    const [which, id] = [value.slice(0, 1), value.slice(2)];
    const report = which === "r" ? reports.find((entry) => entry.id === id) : undefined;
    const chart = which === "c" ? charts.find((entry) => entry.id === id) : undefined;
    const base = { id: newId("item"), private: false };
    // The definition is copied: later changes of the saved report or chart do not reach the book.
    if (report) onAdd({ ...base, type: "report", title: report.name, definition: structuredClone(report) });
    if (chart) onAdd({ ...base, type: "chart", title: chart.name, definition: structuredClone(chart) });
  };
  const addFile = (value: string) => {
    const media = files.find((entry) => String(entry.id) === value);
    if (!media) return;
    const title = (media.caption ?? "").trim() || media.file_name;
    onAdd({ id: newId("item"), type: "media", title, private: media.private === true, mediaId: media.id, caption: (media.description ?? "").trim() });
  };
  return (
    <OptionGroup legend="Add item">
      <div className="book-add-pages">
        {PAGE_BUTTONS.map(([type, label]) => (
          <button key={type} type="button" onClick={() => onAdd(newPage(type))}>
            {label}
          </button>
        ))}
      </div>
      <label className="field">
        <span className="field-label">Saved publication</span>
        <select aria-label="Saved publication" value="" onChange={(event) => addSaved(event.target.value)}>
          <option value="">Choose a saved report or chart…</option>
          <optgroup label="Reports">
            {reports.map((report) => (
              <option key={report.id} value={`r:${report.id}`}>
                {report.name}
              </option>
            ))}
          </optgroup>
          <optgroup label="Charts">
            {charts.map((chart) => (
              <option key={chart.id} value={`c:${chart.id}`}>
                {chart.name}
              </option>
            ))}
          </optgroup>
        </select>
      </label>
      {reports.length + charts.length === 0 && <p className="hint">Save a report or chart from its Detail view to include it here.</p>}
      <span className="field-label">Story about</span>
      <PersonPicker label="Story about" people={people} value={personId} onChange={setPersonId} placeholder="Choose a person…" />
      <button type="button" disabled={personId === null || writing} onClick={() => personId !== null && onStory(personId)}>
        {writing ? "Writing story…" : "Add story"}
      </button>
      <label className="field">
        <span className="field-label">Picture or PDF</span>
        <select aria-label="Picture or PDF" value="" onChange={(event) => addFile(event.target.value)}>
          <option value="">Choose a file from Media…</option>
          {files.map((media) => (
            <option key={media.id} value={media.id}>
              {fileLabel(media)}
            </option>
          ))}
        </select>
      </label>
      {files.length === 0 && <p className="hint">Add pictures or PDF files in the Media workspace to insert them as book pages.</p>}
    </OptionGroup>
  );
});
