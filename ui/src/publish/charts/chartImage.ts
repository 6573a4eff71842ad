// The chart as a PNG picture: the whole-poster SVG, with the font faces it uses embedded (a
// picture drawn from SVG cannot reach the page's fonts), drawn on white a band of rows at a time.
import { pngSize } from "./pngSize";
import { writePng } from "./pngWriter";

export const CANNOT_DRAW = "This system cannot draw the chart image";
export const TOO_LARGE = "The chart is too large for a PNG image";

type Files = Record<string, string>;

function unwrap<T>(module: T | { default: T }): T {
  return (module as { default?: T }).default ?? (module as T);
}

function face(family: string, weight: string, style: string, base64: string | undefined): string {
  return base64 ? `@font-face{font-family:"${family}";font-weight:${weight};font-style:${style};src:url(data:font/ttf;base64,${base64}) format("truetype");}` : "";
}

// The @font-face rules of the chart's font, from the fonts the PDFs embed.
export async function fontFaces(serif: boolean): Promise<string> {
  if (serif) {
    const files = unwrap<Files>(await import("../../../generated/noto-serif-vfs.js"));
    return [face("NotoSerif", "normal", "normal", files["NotoSerif-Regular.ttf"]), face("NotoSerif", "bold", "normal", files["NotoSerif-Bold.ttf"]), face("NotoSerif", "normal", "italic", files["NotoSerif-Italic.ttf"]), face("NotoSerif", "bold", "italic", files["NotoSerif-BoldItalic.ttf"])].join("");
  }
  const files = unwrap<Files>(await import("pdfmake/build/vfs_fonts"));
  return [face("Roboto", "normal", "normal", files["Roboto-Regular.ttf"]), face("Roboto", "bold", "normal", files["Roboto-Medium.ttf"]), face("Roboto", "normal", "italic", files["Roboto-Italic.ttf"]), face("Roboto", "bold", "italic", files["Roboto-MediumItalic.ttf"])].join("");
}

function loadImage(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error(TOO_LARGE));
    image.src = url;
  });
}

// Pixels drawn at a time: a band of rows of 16 MiB, however large the picture.
const BAND_PIXELS = 4 * 1024 * 1024;

// Lets the window draw a frame between two bands.
const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));

export async function chartPng(svg: string, widthPt: number, heightPt: number): Promise<Uint8Array> {
  const size = pngSize(widthPt, heightPt);
  const bandRows = Math.max(1, Math.min(size.height, Math.floor(BAND_PIXELS / size.width)));
  const canvas = document.createElement("canvas");
  canvas.width = size.width;
  canvas.height = bandRows;
  const context = canvas.getContext("2d", { willReadFrequently: true });
  if (!context) throw new Error(CANNOT_DRAW);
  const url = URL.createObjectURL(new Blob([svg], { type: "image/svg+xml" }));
  try {
    const image = await loadImage(url);
    return await writePng(size.width, size.height, bandRows, async (top, count) => {
      await nextTask();
      context.fillStyle = "#ffffff";
      context.fillRect(0, 0, size.width, bandRows);
      context.drawImage(image, 0, -top, size.width, size.height);
      return context.getImageData(0, 0, size.width, count).data;
    });
  } finally {
    URL.revokeObjectURL(url);
    // The canvas's memory goes at once, not when it is collected.
    canvas.width = 0;
    canvas.height = 0;
  }
}
