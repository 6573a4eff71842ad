// The editor of one note: plain or marked-up text with a formatting toolbar and a preview. It
// saves when the focus leaves it, when the preview is shown and when the note's type or
// privacy changes; a save that fails keeps what was typed, with the failure under it.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { failureText } from "../backend/bridge";
import { Notice } from "../controls/Notice";
import { escapePlain, listSelection, parseMarkup, parsePlain, wrapSelection, type Block, type Edit, type Inline, type ListKind, type Wrap } from "./noteMarkup";

export interface NoteDraft {
  text: string;
  private: boolean;
  format: "plain" | "markup";
  category: string;
}

export interface StoredNote {
  text: string;
  private?: boolean;
  format?: string | null;
  category?: string | null;
}

export function draftOf(note: StoredNote): NoteDraft {
  return { text: note.text, private: Boolean(note.private), format: note.format === "markup" ? "markup" : "plain", category: note.category ?? "" };
}

const sameDraft = (a: NoteDraft, b: NoteDraft) => a.text === b.text && a.private === b.private && a.format === b.format && a.category === b.category;

export interface NoteEditorProps {
  label: string;
  placeholder?: string;
  note: StoredNote | null;
  // Saves the draft; a failure rejects with the user's sentence.
  save: (draft: NoteDraft) => Promise<void>;
  offerType?: boolean;
  disabled?: boolean;
  emptyAfterNew?: boolean;
}

function InlineText({ parts }: { parts: Inline[] }) {
  return (
    <>
      {parts.map((part, index) => {
        if (typeof part === "string") return part;
        const inner = <InlineText parts={part.children} />;
        if (part.style === "bold") return <strong key={index}>{inner}</strong>;
        if (part.style === "italic") return <em key={index}>{inner}</em>;
        return <u key={index}>{inner}</u>;
      })}
    </>
  );
}

// Every text reaches the page as React text, never as markup of the page.
export function NotePreview({ blocks }: { blocks: Block[] }): ReactNode {
  if (blocks.length === 0) return <p className="hint">Nothing to preview.</p>;
  return blocks.map((block, index) => {
    if (block.kind === "paragraph") return <p key={index}>{<InlineText parts={block.content} />}</p>;
    const items = block.items.map((item, at) => (
      <li key={at}>
        <InlineText parts={item} />
      </li>
    ));
    return block.kind === "bullets" ? <ul key={index}>{items}</ul> : <ol key={index} start={block.start}>{items}</ol>;
  });
}

const SHORTCUTS: Readonly<Record<string, Wrap>> = { b: "bold", i: "italic", u: "underline" };
const WRAPS: readonly [Wrap, string, string][] = [
  ["bold", "Bold", "B"],
  ["italic", "Italic", "I"],
  ["underline", "Underline", "U"],
];

export function NoteEditor({ label, placeholder, note, save, offerType, disabled, emptyAfterNew }: NoteEditorProps) {
  const empty = (keep?: NoteDraft): NoteDraft => ({ text: "", private: keep?.private ?? false, format: "plain", category: keep?.category ?? "" });
  const [draft, setDraftState] = useState<NoteDraft>(() => (note ? draftOf(note) : empty()));
  const current = useRef(draft);
  const [preview, setPreview] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const editing = useRef(false);
  const skipLeave = useRef(false);
  // The note of the last try that is still running or succeeded: the same note is not sent twice.
  const lastTry = useRef<NoteDraft | null>(null);
  const area = useRef<HTMLTextAreaElement>(null);
  const selection = useRef<{ start: number; end: number } | null>(null);
  const stored = note ? draftOf(note) : null;
  const storedKey = stored ? JSON.stringify(stored) : "";

  const setDraft = (next: NoteDraft) => {
    current.current = next;
    setDraftState(next);
  };

  useEffect(() => {
    if (editing.current) return;
    setDraft(stored ?? empty(current.current));
    // The key stands for the stored note.
  }, [storedKey]);

  useLayoutEffect(() => {
    const wanted = selection.current;
    if (wanted && area.current) {
      area.current.setSelectionRange(wanted.start, wanted.end);
      selection.current = null;
    }
  });

  const trySave = (next: NoteDraft) => {
    if (disabled) return;
    if (stored ? sameDraft(next, stored) : next.text.trim() === "") return;
    if (lastTry.current && sameDraft(lastTry.current, next)) return;
    lastTry.current = next;
    setError(null);
    save(next).then(
      () => {
        if (!stored && emptyAfterNew) {
          lastTry.current = null;
          setDraft(empty(next));
        }
      },
      (failure) => {
        // The typed note stays, so that the next leave or Preview tries again.
        lastTry.current = null;
        setError(failureText(failure));
      },
    );
  };

  const format = (apply: (edit: Edit) => Edit) => {
    const field = area.current;
    if (preview || !field || disabled) return;
    let edit: Edit = { text: current.current.text, start: field.selectionStart ?? current.current.text.length, end: field.selectionEnd ?? current.current.text.length };
    if (current.current.format === "plain") edit = escapePlain(edit);
    const result = apply(edit);
    selection.current = { start: result.start, end: result.end };
    setDraft({ ...current.current, text: result.text, format: "markup" });
    field.focus();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    const wrap = event.ctrlKey && !event.altKey && !event.metaKey ? SHORTCUTS[event.key.toLowerCase()] : undefined;
    if (wrap) {
      event.preventDefault();
      format((edit) => wrapSelection(edit, wrap));
    } else if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      skipLeave.current = true;
      setDraft(stored ?? { ...current.current, text: "" });
      event.currentTarget.blur();
    }
  };

  const change = (next: NoteDraft) => {
    setDraft(next);
    trySave(next);
  };

  // Read only for the preview, and again only when the text changes: a long note is not parsed
  // at each keystroke.
  const blocks = useMemo(() => (!preview ? [] : draft.format === "markup" ? parseMarkup(draft.text) : parsePlain(draft.text)), [preview, draft.format, draft.text]);
  const categories = ["", "research", ...(draft.category !== "" && draft.category.trim().toLowerCase() !== "research" ? [draft.category] : [])];
  const toolButton = (text: string, title: string, apply: (edit: Edit) => Edit) => (
    <button key={text} type="button" title={title} aria-label={text} disabled={preview || disabled} onMouseDown={(event) => event.preventDefault()} onClick={() => format(apply)}>
      {text}
    </button>
  );

  return (
    <div
      className="note-editor"
      role="group"
      aria-label={`${label} editor`}
      onFocus={() => {
        editing.current = true;
      }}
      onBlur={(event) => {
        if (event.currentTarget.contains(event.relatedTarget as Node | null)) return;
        editing.current = false;
        if (skipLeave.current) {
          skipLeave.current = false;
          return;
        }
        trySave(current.current);
      }}
    >
      <div className="note-toolbar" role="toolbar" aria-label={`${label} formatting`}>
        {WRAPS.map(([style, text, key]) => toolButton(text, `${text} (Ctrl+${key})`, (edit) => wrapSelection(edit, style)))}
        {(["bullets", "numbers"] as ListKind[]).map((kind) =>
          toolButton(kind === "bullets" ? "Bulleted list" : "Numbered list", kind === "bullets" ? "Bulleted list" : "Numbered list", (edit) => listSelection(edit, kind)),
        )}
        <button
          type="button"
          aria-pressed={preview}
          onClick={() => {
            if (!preview) trySave(current.current);
            setPreview(!preview);
          }}
        >
          {preview ? "Edit" : "Preview"}
        </button>
        {offerType && (
          <select
            aria-label="Note type"
            value={draft.category.trim().toLowerCase() === "research" ? "research" : draft.category}
            disabled={disabled}
            onChange={(event) => change({ ...current.current, category: event.currentTarget.value })}
          >
            {categories.map((category) => (
              <option key={category} value={category}>
                {category === "" ? "Person note" : category === "research" ? "Research note" : category}
              </option>
            ))}
          </select>
        )}
        <label className="note-private">
          <input type="checkbox" checked={draft.private} disabled={disabled} onChange={(event) => change({ ...current.current, private: event.currentTarget.checked })} />
          Private
        </label>
      </div>
      {preview ? (
        <div className="note-preview" aria-label={`${label} preview`}>
          <NotePreview blocks={blocks} />
        </div>
      ) : (
        <textarea
          ref={area}
          aria-label={label}
          placeholder={placeholder}
          value={draft.text}
          disabled={disabled}
          onChange={(event) => setDraft({ ...current.current, text: event.currentTarget.value })}
          onKeyDown={onKeyDown}
        />
      )}
      <Notice error={error} onDismiss={() => setError(null)} />
    </div>
  );
}
