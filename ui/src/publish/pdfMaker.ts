// Composes PDF files with pdfmake. pdfmake and its fonts (Roboto, bundled with pdfmake) are
// loaded on first use and shared; the serif report font is loaded with the first document that
// uses it. A failed load is forgotten, so the next try loads again. A document may name no
// outside resource: nothing is fetched while composing.
type PdfMake = typeof import("pdfmake/build/pdfmake").default;

export const FONT_FAILURE = "Could not load the bundled report font";

let maker: Promise<PdfMake> | null = null;
let serif: Promise<void> | null = null;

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

function loadSerif(pdfMake: PdfMake): Promise<void> {
  serif ??= import("../../generated/noto-serif-vfs.js")
    .then((module) => {
      pdfMake.addVirtualFileSystem(unwrap(module));
      pdfMake.addFonts({
        NotoSerif: {
          normal: "NotoSerif-Regular.ttf",
          bold: "NotoSerif-Bold.ttf",
          italics: "NotoSerif-Italic.ttf",
          bolditalics: "NotoSerif-BoldItalic.ttf",
        },
      });
    })
    .catch(() => {
      serif = null;
      throw new Error(FONT_FAILURE);
    });
  return serif;
}

function usesSerif(definition: object): boolean {
  return (definition as { defaultStyle?: { font?: string } }).defaultStyle?.font === "NotoSerif";
}

// The whole PDF file of a pdfmake document definition; `progress` hears the share drawn so far.
export async function makePdf(definition: object, progress?: (share: number) => void): Promise<Uint8Array> {
  const pdfMake = await loadPdfMake();
  if (usesSerif(definition)) await loadSerif(pdfMake);
  pdfMake.setProgressCallback(progress ?? null);
  return new Uint8Array(await pdfMake.createPdf(definition).getBuffer());
}
