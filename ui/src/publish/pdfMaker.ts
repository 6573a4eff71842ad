// Composes PDF files in the page with pdfmake. pdfmake and its fonts (Roboto, bundled with the
// page) are loaded on first use and shared; a failed load is forgotten, so the next try loads
// again. A document may name no outside resource: nothing is fetched while composing.
type PdfMake = typeof import("pdfmake/build/pdfmake").default;

let maker: Promise<PdfMake> | null = null;

// A module built from CommonJS may come wrapped in a default export.
function unwrap<T>(module: T | { default: T }): T {
  return (module as { default?: T }).default ?? (module as T);
}

function loadPdfMake(): Promise<PdfMake> {
  maker ??= Promise.all([import("pdfmake/build/pdfmake"), import("pdfmake/build/vfs_fonts")])
    .then(([pdfmake, fonts]) => {
      const pdfMake = unwrap<PdfMake>(pdfmake);
      pdfMake.addVirtualFileSystem(unwrap(fonts));
      pdfMake.setUrlAccessPolicy(() => false);
      return pdfMake;
    })
    .catch((failure: unknown) => {
      maker = null;
      throw failure;
    });
  return maker;
}

// The whole PDF file of a pdfmake document definition.
export async function makePdf(definition: object): Promise<Uint8Array> {
  const pdfMake = await loadPdfMake();
  return new Uint8Array(await pdfMake.createPdf(definition).getBuffer());
}
