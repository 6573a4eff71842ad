// A failure to dismiss, or a line of news.
import { type ReactNode } from "react";
import { Icon } from "./Icon";
import { useModernLook } from "./look";

export function Notice({ error, onDismiss, children }: { error?: string | null; onDismiss?: () => void; children?: ReactNode }) {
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
  if (children === undefined || children === null || children === false) return null;
  return (
    <p className="hint" role="status">
      {children}
    </p>
  );
}
