// The Publish workspace until its reports and books arrive: a stand-in document of the tree's
// first people, composed in the page and shown in the PDF preview, with zoom and Print.
import { useCallback, useEffect, useState } from "react";
import { failureText } from "./bridge";
import { countPhrase, formatCount } from "./counts";
import type { ChartKind } from "./HostedPlaceholders";
import { PdfPreview, preparePdfPreview } from "./PdfPreview";
import { makePdf } from "./pdfMaker";
import { rosterDocument, rosterPeople, ROSTER_PEOPLE } from "./peopleRoster";
import { FIT_WIDTH, Icon, Notice, Pane, ZoomControl } from "./SharedControls";
import "./PublishPlaceholder.css";

export const ZOOM_STEPS = [50, 75, 100, 125, 150] as const;

// What the shell hands the Publish workspace. The stand-in has no charts to open in the tree.
export interface PublishWorkspaceProps {
  selectedPersonId: number | null;
  onSelect: (id: number) => void;
  onOpenInTree?: (kind: ChartKind) => void;
  // Each new revision composes the document again.
  revision?: number;
}

async function composeRoster(): Promise<Uint8Array> {
  const people = await rosterPeople().catch((failure: unknown) => {
    throw new Error(`Could not list the people: ${failureText(failure)}`);
  });
  return makePdf(rosterDocument(people)).catch((failure: unknown) => {
    throw new Error(`Could not make the PDF: ${failureText(failure)}`);
  });
}

export function PublishPlaceholder({ revision = 0 }: PublishWorkspaceProps) {
  const [bytes, setBytes] = useState<Uint8Array | null>(null);
  const [pages, setPages] = useState(0);
  const [zoom, setZoom] = useState(FIT_WIDTH);
  const [printing, setPrinting] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let current = true;
    preparePdfPreview();
    composeRoster().then(
      (made) => {
        if (!current) return;
        setError(null);
        setBytes(made);
      },
      (failure: unknown) => current && setError(failureText(failure)),
    );
    return () => {
      current = false;
    };
  }, [revision]);

  // The print dialog opens once every page is drawn; the preview then goes back to drawing only
  // the pages near the view.
  const onPrintReady = useCallback(() => {
    try {
      window.print();
    } catch (failure) {
      setError(`Could not print: ${failureText(failure)}`);
    } finally {
      setPrinting(false);
    }
  }, []);
  const onError = useCallback((message: string) => {
    setError(message);
    setPrinting(false);
  }, []);

  const tools = (
    <div className="publish-placeholder-tools no-print">
      {pages > 0 && <span className="muted">{countPhrase(pages, "page", "pages")}</span>}
      <ZoomControl zoom={zoom} steps={ZOOM_STEPS} onZoom={setZoom} />
      <button type="button" disabled={!bytes || printing} onClick={() => setPrinting(true)}>
        <Icon name="print" /> {printing ? "Preparing to print…" : "Print"}
      </button>
    </div>
  );

  return (
    <div className="publish-placeholder">
      <Pane title="Publish" tools={tools}>
        <p className="hint no-print">{`Reports and books are still to come; meanwhile the first ${formatCount(ROSTER_PEOPLE)} people of the tree stand in.`}</p>
        <Notice error={error} onDismiss={() => setError(null)} />
        {bytes ? (
          <PdfPreview bytes={bytes} zoom={zoom} printing={printing} onReady={setPages} onPrintReady={onPrintReady} onError={onError} />
        ) : (
          !error && (
            <p className="hint" role="status">
              Preparing the document…
            </p>
          )
        )}
      </Pane>
    </div>
  );
}
