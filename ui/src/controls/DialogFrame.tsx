// The frame of every dialog of the page: a native modal dialog with its title and close button.
import { useEffect, useId, useRef, useState, type ReactNode, type RefObject } from "react";
import { Icon } from "./Icon";
import { classes, useModernLook } from "./look";

export type DialogSize = "narrow" | "wide";

// Shows a native dialog as modal while mounted. Escape asks the owner through `onClose` instead
// of closing by itself, so a dialog with unsaved work can decide; on unmount the focus goes back
// to where it was when the dialog was first drawn (taken then, before a field of it autofocuses).
// The control marked `data-autofocus` has the focus when the dialog shows.
export function useModalDialog(onClose: () => void): RefObject<HTMLDialogElement | null> {
  const dialog = useRef<HTMLDialogElement>(null);
  const close = useRef(onClose);
  close.current = onClose;
  const [opener] = useState(() => (document.activeElement instanceof HTMLElement ? document.activeElement : null));

  useEffect(() => {
    const element = dialog.current;
    if (element && !element.open) {
      element.showModal?.();
      // A closed dialog's fields cannot take the focus as they mount, so the one marked for it
      // takes it now; otherwise the dialog's first control (its close button) has it.
      element.querySelector<HTMLElement>("[data-autofocus]")?.focus();
    }
    const cancel = (event: Event) => {
      event.preventDefault();
      close.current();
    };
    element?.addEventListener("cancel", cancel);
    return () => {
      element?.removeEventListener("cancel", cancel);
      if (element?.open) element.close();
      opener?.focus();
    };
  }, [opener]);
  return dialog;
}

export function DialogFrame({
  title,
  onClose,
  size,
  className,
  footer,
  children,
}: {
  title: string;
  onClose: () => void;
  size?: DialogSize;
  className?: string;
  // Stays in view below the body, which scrolls on its own (the dialog's buttons).
  footer?: ReactNode;
  children?: ReactNode;
}) {
  const modern = useModernLook();
  const dialog = useModalDialog(onClose);
  const titleId = useId();

  return (
    <dialog ref={dialog} className={classes("dialog-frame", size, className)} aria-labelledby={titleId}>
      <div className="dialog-heading">
        <h2 id={titleId} className="dialog-title">
          {title}
        </h2>
        <button type="button" className="dialog-close" aria-label="Close dialog" title="Close (Escape)" onClick={onClose}>
          {modern ? <Icon name="close" /> : "×"}
        </button>
      </div>
      <div className="dialog-body">{children}</div>
      {footer && <div className="dialog-footer">{footer}</div>}
    </dialog>
  );
}
