// What a view shows while it has nothing to show.
import { type ReactNode } from "react";

export function EmptyState({ title, text }: { title: ReactNode; text?: ReactNode }) {
  return (
    <div className="empty-state">
      <strong>{title}</strong>
      {text && <p>{text}</p>}
    </div>
  );
}
