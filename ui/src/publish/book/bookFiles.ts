// The files a book prints, prepared in the page (the report worker has no bridge): pictures as
// the report pictures are, and the first pages of PDF files through `media_file`, drawn with the
// preview's pdf.js 1275 pixels wide and encoded as JPEG.
import { invoke } from "../../backend/bridge";
import { openPdf, type PdfPage } from "../../controls/PdfPreview";
import { reportPictures } from "../pictures";
import { MAX_PDF_PAGES, type Prepared } from "./bookDocument";

export const PDF_PAGE_WIDTH = 1275;
export const PDF_JPEG_QUALITY = 0.85;

// The pixel size a JPEG's frame header gives, or null when there is none.
export function jpegSize(bytes: Uint8Array): { width: number; height: number } | null {
  let at = 2;
  while (at + 9 < bytes.length) {
    if (bytes[at] !== 0xff) return null;
    const marker = bytes[at + 1]!;
    const length = (bytes[at + 2]! << 8) | bytes[at + 3]!;
    // Start-of-frame markers, less the ones for tables and arithmetic coding conditions.
    if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc) {
      return { height: (bytes[at + 5]! << 8) | bytes[at + 6]!, width: (bytes[at + 7]! << 8) | bytes[at + 8]! };
    }
    at += 2 + length;
  }
  return null;
}

function prepared(bytes: Uint8Array | null): Prepared | null {
  const size = bytes ? jpegSize(bytes) : null;
  return bytes && size ? { bytes, ...size } : null;
}

async function pageJpeg(page: PdfPage): Promise<Prepared> {
  const natural = page.getViewport({ scale: 1 });
  const viewport = page.getViewport({ scale: PDF_PAGE_WIDTH / natural.width });
  const canvas = document.createElement("canvas");
  canvas.width = Math.round(viewport.width);
  canvas.height = Math.round(viewport.height);
  try {
    await page.render({ canvas, viewport }).promise;
    const blob = await new Promise<Blob | null>((done) => canvas.toBlob(done, "image/jpeg", PDF_JPEG_QUALITY));
    if (!blob) throw new Error("The page could not be encoded");
    return { bytes: new Uint8Array(await blob.arrayBuffer()), width: canvas.width, height: canvas.height };
  } finally {
    page.cleanup();
    canvas.width = 0;
    canvas.height = 0;
  }
}

// The first pages of a PDF file of the tree as JPEG pictures; null when it cannot be read.
async function pdfPages(mediaId: number): Promise<Prepared[] | null> {
  try {
    const bytes = new Uint8Array(await invoke<ArrayBuffer>("media_file", { id: mediaId }));
    const { document: pdf, close } = await openPdf(bytes);
    try {
      const pages: Prepared[] = [];
      for (let number = 1; number <= Math.min(pdf.numPages, MAX_PDF_PAGES); number += 1) pages.push(await pageJpeg(await pdf.getPage(number)));
      return pages;
    } finally {
      void close();
    }
  } catch {
    return null;
  }
}

export async function bookPictures(owner: string, ids: readonly number[]): Promise<Record<number, Prepared | null>> {
  const loaded = await reportPictures.load(owner, ids);
  return Object.fromEntries(ids.map((id) => [id, prepared(loaded[id] ?? null)]));
}

// A composer's drawn PDF files, kept while it is open: a book is composed again at every change.
// A file that could not be read is asked for again next time.
export class PdfPageCache {
  private readonly kept = new Map<number, Promise<Prepared[] | null>>();

  get(mediaId: number): Promise<Prepared[] | null> {
    let pages = this.kept.get(mediaId);
    if (!pages) {
      pages = pdfPages(mediaId);
      this.kept.set(mediaId, pages);
      void pages.then((result) => result === null && this.kept.delete(mediaId));
    }
    return pages;
  }

  async all(ids: readonly number[]): Promise<Record<number, Prepared[] | null>> {
    return Object.fromEntries(await Promise.all(ids.map(async (id) => [id, await this.get(id)] as const)));
  }
}
