// The Publish workspace until its reports and books arrive: a stand-in document of the tree's
// first people, composed in the page and shown in the PDF preview, with zoom and Print.
import { useCallback, useEffect, useState } from "react";
import { failureText } from "../backend/bridge";
import type { ChartKind } from "../backend/records";
import { Icon } from "../controls/Icon";
import { Notice } from "../controls/Notice";
import { Pane } from "../controls/Pane";
import { FIT_WIDTH, ZoomControl } from "../controls/ZoomControl";
import { countPhrase, formatCount } from "../format/counts";
import { makePdf } from "./pdfMaker";
import { PdfPreview, preparePdfPreview } from "./PdfPreview";
import { rosterDocument, rosterPeople, ROSTER_PEOPLE } from "./peopleRoster";
import "./PublishWorkspace.css";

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

export function PublishWorkspace({ revision = 0 }: PublishWorkspaceProps) {
  const [bytes, setBytes] = useState<Uint8Array | null>(null);
  const [pages, setPages] = useState(0);
  const [zoom, setZoom] = useState(FIT_WIDTH);
  const [printing, setPrinting] = useState(false);
  // A failure of the document itself stands in its place until Try again composes it anew; a
  // failed print leaves the document shown.
  const [failure, setFailure] = useState<string | null>(null);
  const [printError, setPrintError] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);

  useEffect(() => {
    let current = true;
    preparePdfPreview();
    composeRoster().then(
      (made) => {
        if (!current) return;
        setFailure(null);
        setBytes(made);
      },
      (failed: unknown) => current && setFailure(failureText(failed)),
    );
    return () => {
      current = false;
    };
  }, [revision, attempt]);

  const tryAgain = () => {
    setFailure(null);
    setBytes(null);
    setPages(0);
    setAttempt((count) => count + 1);
  };

  // The print dialog opens once every page is drawn; the preview then goes back to drawing only
  // the pages near the view.
  const onPrintReady = useCallback(() => {
    try {
      window.print();
    } catch (failed) {
      setPrintError(`Could not print: ${failureText(failed)}`);
    } finally {
      setPrinting(false);
    }
  }, []);
  const onError = useCallback((message: string) => {
    setFailure(message);
    setPrinting(false);
  }, []);

  const shown = failure ? null : bytes;
  const tools = (
    <div className="publish-placeholder-tools no-print">
      {shown && pages > 0 && <span className="muted">{countPhrase(pages, "page", "pages")}</span>}
      <ZoomControl zoom={zoom} steps={ZOOM_STEPS} onZoom={setZoom} />
      <button type="button" disabled={!shown || printing} onClick={() => setPrinting(true)}>
        <Icon name="print" /> {printing ? "Preparing to print…" : "Print"}
      </button>
    </div>
  );

  return (
    <div className="publish-placeholder">
      <Pane title="Publish" tools={tools}>
        <p className="hint no-print">{`Reports and books are still to come; meanwhile the first ${formatCount(ROSTER_PEOPLE)} people of the tree stand in.`}</p>
        <Notice error={printError} onDismiss={() => setPrintError(null)} />
        {failure ? (
          <div className="error" role="alert">
            <span>{failure}</span>
            <button type="button" onClick={tryAgain}>
              Try again
            </button>
          </div>
        ) : shown ? (
          <PdfPreview bytes={shown} zoom={zoom} printing={printing} onReady={setPages} onPrintReady={onPrintReady} onError={onError} />
        ) : (
          <p className="hint" role="status">
            Preparing the document…
          </p>
        )}
      </Pane>
    </div>
  );
}
