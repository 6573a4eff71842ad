// A toolbar button of a view, with its icon.
import { Icon } from "./Icon";
import { type IconName } from "./icons";

export function ToolAction({
  icon,
  label,
  tooltip,
  onClick,
  disabled,
}: {
  icon?: IconName;
  label: string;
  tooltip?: string;
  onClick?: () => void;
  disabled?: boolean;
}) {
  return (
    <button type="button" className="tool-action" title={tooltip ?? label} onClick={onClick} disabled={disabled}>
      {icon && <Icon name={icon} />}
      <span>{label}</span>
    </button>
  );
}
