// The copy and paste buttons of a citation list, worked through the window's one clipboard.
import type { CommandAction } from "../backend/bridge";
import { useModernLook } from "../controls/look";
import { copyCitation, pasteCitation, useCitationClipboard } from "./clipboard";
import type { LinkTarget } from "./model";

export interface ClipboardButtonsProps {
  selected: { id: number; certainty?: number | null } | null;
  // Where a paste links the new citation; none makes it unlinked.
  target: LinkTarget | null;
  // The list's edit runner: its busy flag and error line serve these buttons too.
  action: CommandAction;
  onPasted: (id: number) => void;
}

export function ClipboardButtons({ selected, target, action, onPasted }: ClipboardButtonsProps) {
  const modern = useModernLook();
  const clipboard = useCitationClipboard();
  const paste = async () => {
    const id = await action.run(() => pasteCitation(target));
    if (typeof id === "number") onPasted(id);
  };
  return (
    <>
      <button
        type="button"
        title="Copy the selected citation"
        disabled={!selected || action.busy}
        onClick={() => selected && void action.run(() => copyCitation(selected.id, selected.certainty))}
      >
        {modern ? "Copy" : "Copy Citation"}
      </button>
      <button type="button" title="Paste the copied citation" disabled={!clipboard || action.busy} onClick={() => void paste()}>
        {modern ? "Paste" : "Paste Citation"}
      </button>
    </>
  );
}
