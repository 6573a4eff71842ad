// A row of tabs over what is attached to a record, each with its count when there is one.
import type { ReactNode } from "react";
import { classes } from "../controls/look";

export interface RecordTab<K extends string> {
  key: K;
  label: string;
  count?: number;
}

export function tabLabel(label: string, count: number | undefined): string {
  return count ? `${label} (${count})` : label;
}

export function RecordTabs<K extends string>({
  label,
  tabs,
  selected,
  onSelect,
  children,
}: {
  label: string;
  tabs: RecordTab<K>[];
  selected: K;
  onSelect: (key: K) => void;
  children: ReactNode;
}) {
  return (
    <div className="record-tabs">
      <div role="tablist" aria-label={label} className="record-tab-row">
        {tabs.map((tab) => (
          <button
            key={tab.key}
            type="button"
            role="tab"
            aria-selected={tab.key === selected}
            className={classes("record-tab", tab.key === selected && "selected")}
            onClick={() => onSelect(tab.key)}
          >
            {tabLabel(tab.label, tab.count)}
          </button>
        ))}
      </div>
      <div role="tabpanel" aria-label={tabs.find((tab) => tab.key === selected)?.label}>
        {children}
      </div>
    </div>
  );
}
