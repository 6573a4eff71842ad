// The drawings: the modern look's line icons, the classic look's coloured ones, and the
// silhouette that stands in for a person's picture.
import { CLASSIC_ICONS, CLASSIC_OUTLINE, ICON_PATHS, type ClassicDrawing, type ClassicIconName, type IconName } from "./icons";
import { classes } from "./look";

export function Icon({ name, path, className }: { name?: IconName; path?: string; className?: string }) {
  return (
    <svg
      className={classes("modern-icon", className)}
      viewBox="0 0 24 24"
      width="16"
      height="16"
      aria-hidden="true"
      focusable="false"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.65}
      strokeLinecap="round"
      strokeLinejoin="round"
    >
      <path d={path ?? (name ? ICON_PATHS[name] : "")} />
    </svg>
  );
}

export type Sex = "male" | "female" | "unknown";

export function Silhouette({ sex, size = 40 }: { sex: string | null | undefined; size?: number }) {
  const kind: Sex = sex === "male" || sex === "M" ? "male" : sex === "female" || sex === "F" ? "female" : "unknown";
  return (
    <svg className={classes("silhouette", kind)} viewBox="0 0 40 46" width={size} height={size * 1.15} aria-hidden="true">
      <rect className="silhouette-back" width="40" height="46" rx="3" />
      <circle className="silhouette-figure" cx="20" cy="17" r="9" />
      <path className="silhouette-figure" d="M4 46c0-10 7-17 16-17s16 7 16 17z" />
    </svg>
  );
}

export function ClassicIcon({ name }: { name: ClassicIconName }) {
  const drawing: ClassicDrawing = CLASSIC_ICONS[name];
  return (
    <svg className="classic-icon" viewBox="0 0 24 24" width="22" height="22" aria-hidden="true" focusable="false">
      <path
        d={drawing.path}
        fill={drawing.fill ?? "none"}
        stroke={CLASSIC_OUTLINE}
        strokeWidth={drawing.fill ? 1.2 : 1.8}
        strokeLinecap="round"
        strokeLinejoin="round"
      />
    </svg>
  );
}
