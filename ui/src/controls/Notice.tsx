// A failure to dismiss, or a line of news.
import { type ReactNode } from "react";
import { useFrameLater } from "./frameLater";
import { Icon } from "./Icon";
import { useModernLook } from "./look";

export interface NoticeProps {
  error?: string | null;
  onDismiss?: () => void;
  // Keeps the line's place while there is no news, so that what follows does not move as news
  // comes and goes (moving a column of drawn pages repaints every page in view).
  keepPlace?: boolean;
  children?: ReactNode;
}

export function Notice({ error, onDismiss, keepPlace = false, children }: NoticeProps) {
  const modern = useModernLook();
  if (error) {
    return (
      <div className="error" role="alert">
        <span>{error}</span>
        {onDismiss && (
          <button type="button" className="notice-dismiss" aria-label="Dismiss message" title="Dismiss" onClick={onDismiss}>
            {modern ? <Icon name="close" /> : "×"}
          </button>
        )}
      </div>
    );
  }
  const empty = children === undefined || children === null || children === false;
  if (empty && !keepPlace) return null;
  return (
    <p className="hint" role="status">
      {empty ? "\u00a0" : children}
    </p>
  );
}

// A line of news beside another pane, its text shown a frame after it changes so that the two
// panes do not change in one frame; only the line is drawn again for it.
export function LaterNotice({ text, ...notice }: Omit<NoticeProps, "children"> & { text: string | null }) {
  return <Notice {...notice}>{useFrameLater(text)}</Notice>;
}
