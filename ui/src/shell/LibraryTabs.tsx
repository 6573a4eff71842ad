// The header of the library workspaces of the modern look: one tab per section, each with the
// number of records the open tree holds of it.
import { formatCount, statCount } from "../format/counts";
import type { LibraryWorkspace } from "./workspaces";
import "./shell.css";
import type { TreeInfo } from "../backend/records";

export const LIBRARY_SECTIONS: readonly { id: LibraryWorkspace; label: string; command: string; stat: string }[] = [
  { id: "sources", label: "Sources", command: "view-sources", stat: "master_sources" },
  { id: "places", label: "Places", command: "view-places", stat: "places" },
  { id: "media", label: "Media", command: "view-media", stat: "media" },
];

export type LibraryCounts = Partial<Record<LibraryWorkspace, number>>;

// The counts of the sections from the open tree's statistics.
export function libraryCounts(tree: TreeInfo | null): LibraryCounts {
  const counts: LibraryCounts = {};
  for (const section of LIBRARY_SECTIONS) {
    const value = statCount(tree?.stats, section.stat);
    if (value !== undefined) counts[section.id] = value;
  }
  return counts;
}

export interface LibraryTabsProps {
  active: LibraryWorkspace;
  onCommand: (id: string) => void;
  counts: LibraryCounts;
  // The page's locale when absent.
  locale?: string;
}

export function LibraryTabs({ active, onCommand, counts, locale }: LibraryTabsProps) {
  return (
    <header className="m-library-head no-print">
      <h1 className="m-title">Library</h1>
      <nav className="m-tabs m-library-tabs" aria-label="Library sections">
        {LIBRARY_SECTIONS.map((section) => {
          const count = counts[section.id];
          return (
            <button
              key={section.id}
              type="button"
              aria-current={section.id === active ? "page" : undefined}
              onClick={() => onCommand(section.command)}
            >
              {section.label}
              {typeof count === "number" && (
                <span className="m-library-count" aria-hidden="true">
                  {formatCount(count, locale)}
                </span>
              )}
            </button>
          );
        })}
      </nav>
    </header>
  );
}
