// The row of tabs inside a view.
import { type ReactNode } from "react";
import { Icon } from "./Icon";
import { classes, useModernLook } from "./look";

export interface SubNavTab {
  id: string;
  label: ReactNode;
}

export function SubNav({
  onBack,
  onForward,
  tabs = [],
  active,
  onTab,
  centre,
  actions,
  ariaLabel,
}: {
  onBack?: () => void;
  onForward?: () => void;
  tabs?: readonly SubNavTab[];
  active?: string;
  onTab?: (id: string) => void;
  centre?: ReactNode;
  actions?: ReactNode;
  ariaLabel?: string;
}) {
  const modern = useModernLook();
  return (
    <nav className="subnav no-print" aria-label={ariaLabel}>
      <div className="subnav-history">
        <button type="button" aria-label="Navigate Back" title="Navigate Back" disabled={!onBack} onClick={onBack}>
          {modern ? <Icon name="back" /> : "‹"}
        </button>
        <button type="button" aria-label="Navigate Forward" title="Navigate Forward" disabled={!onForward} onClick={onForward}>
          {modern ? <Icon name="forward" /> : "›"}
        </button>
      </div>
      <div className="subnav-tabs" role="tablist">
        {tabs.map((tab) => (
          <button
            key={tab.id}
            type="button"
            role="tab"
            aria-selected={tab.id === active}
            className={classes("subnav-tab", tab.id === active && "active")}
            onClick={() => onTab?.(tab.id)}
          >
            {tab.label}
          </button>
        ))}
      </div>
      <div className="subnav-centre">{centre}</div>
      <div className="subnav-actions">{actions}</div>
    </nav>
  );
}
