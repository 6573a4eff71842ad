// The composer's list of items in order: per item its number and type, moving and removing, its
// title and own fields, and whether it is private.
import { memo } from "react";
import { useModernLook } from "../../controls/look";
import type { ReportMedia } from "../reportData";
import { Check } from "../ReportOptionsPane";
import { ITEM_LABELS, TEXT_LIMIT, type BookItem, type StorySection } from "./bookModel";
import { MAX_PDF_PAGES } from "./bookDocument";
import { isPdfFile } from "./bookPlan";

export const ITEMS_HINT = "Each item starts on a new page. Text supports # headings, **bold**, *italic* and - bullets. Mark sensitive text pages private before publishing.";
export const NO_ITEMS = "No items yet. Add a title page, text or a saved publication.";

export interface ItemsProps {
  items: readonly BookItem[];
  media: ReadonlyMap<number, ReportMedia>;
  onChange: (items: BookItem[]) => void;
  onRebuild: (item: BookItem & { type: "story" }) => void;
}

function TextArea({ label, value, limit = TEXT_LIMIT, onChange }: { label: string; value: string; limit?: number; onChange: (value: string) => void }) {
  return (
    <label className="field">
      <span className="field-label">{label}</span>
      <textarea value={value} maxLength={limit} rows={4} onChange={(event) => onChange(event.target.value)} />
    </label>
  );
}

function Line({ label, value, limit = TEXT_LIMIT, onChange }: { label: string; value: string; limit?: number; onChange: (value: string) => void }) {
  return (
    <label className="field">
      <span className="field-label">{label}</span>
      <input type="text" value={value} maxLength={limit} onChange={(event) => onChange(event.target.value)} />
    </label>
  );
}

function Sections({ sections, onChange }: { sections: StorySection[]; onChange: (sections: StorySection[]) => void }) {
  const put = (at: number, changes: Partial<StorySection>) => onChange(sections.map((section, index) => (index === at ? { ...section, ...changes } : section)));
  return (
    <>
      {sections.map((section, at) => (
        <div className="book-section" key={at}>
          <Line label="Section title" value={section.title} limit={500} onChange={(title) => put(at, { title })} />
          <TextArea label="Section text" value={section.text} onChange={(text) => put(at, { text })} />
          <button type="button" onClick={() => onChange(sections.filter((_, index) => index !== at))}>
            Remove section
          </button>
        </div>
      ))}
      <button type="button" onClick={() => onChange([...sections, { title: "New section", text: "" }])}>
        Add section
      </button>
    </>
  );
}

function ItemFields({ item, media, put, onRebuild }: { item: BookItem; media: ItemsProps["media"]; put: (changes: Partial<BookItem>) => void; onRebuild: ItemsProps["onRebuild"] }) {
  switch (item.type) {
    case "title":
    case "text":
    case "placeholder":
      return <TextArea label="Text" value={item.text} onChange={(text) => put({ text })} />;
    case "report":
    case "chart":
      return <p className="hint">{`Saved settings: ${item.definition.name}${item.definition.rootId !== null ? ` · root #${item.definition.rootId}` : ""}`}</p>;
    case "media": {
      const file = media.get(item.mediaId);
      const pdf = file && isPdfFile(file.file_name) ? ` · PDF pages are printed as images (up to ${MAX_PDF_PAGES} pages).` : "";
      return (
        <>
          <p className="hint">{file ? `File: ${file.file_name}${pdf}` : `File: media #${item.mediaId} (not found)`}</p>
          <TextArea label="Caption" value={item.caption} limit={2000} onChange={(caption) => put({ caption })} />
        </>
      );
    }
    case "story":
      return (
        <>
          <Sections sections={item.sections} onChange={(sections) => put({ sections })} />
          <button type="button" onClick={() => onRebuild(item)}>
            Rebuild from tree…
          </button>
        </>
      );
    default:
      return null;
  }
}

// Drawn again only when the items change, not at each change of the settings.
export const BookItems = memo(function BookItems({ items, media, onChange, onRebuild }: ItemsProps) {
  const modern = useModernLook();
  const put = (at: number, changes: Partial<BookItem>) => onChange(items.map((item, index) => (index === at ? ({ ...item, ...changes } as BookItem) : item)));
  const move = (at: number, by: number) => {
    const next = [...items];
    const [moved] = next.splice(at, 1);
    next.splice(at + by, 0, moved!);
    onChange(next);
  };
  return (
    <section className="book-items" aria-label={modern ? "Contents" : "Items in order"}>
      <h3>{modern ? "Contents" : "Items in order"}</h3>
      <p className="hint">{ITEMS_HINT}</p>
      {items.length === 0 && <p className="hint">{NO_ITEMS}</p>}
      <ol>
        {items.map((item, at) => (
          <li key={item.id} className="book-item" data-item-type={item.type}>
            <div className="book-item-head">
              <strong>{`${at + 1}. ${ITEM_LABELS[item.type]}`}</strong>
              <button type="button" aria-label="Up" disabled={at === 0} onClick={() => move(at, -1)}>
                {modern ? "Up" : "↑"}
              </button>
              <button type="button" aria-label="Down" disabled={at === items.length - 1} onClick={() => move(at, 1)}>
                {modern ? "Down" : "↓"}
              </button>
              <button type="button" onClick={() => onChange(items.filter((_, index) => index !== at))}>
                Remove
              </button>
            </div>
            <Line label="Item title" value={item.title} onChange={(title) => put(at, { title })} />
            <ItemFields item={item} media={media} put={(changes) => put(at, changes)} onRebuild={onRebuild} />
            <Check label="Private item" checked={item.private} onChange={(checked) => put(at, { private: checked })} />
          </li>
        ))}
      </ol>
    </section>
  );
});
