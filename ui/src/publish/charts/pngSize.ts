// The size of a chart's PNG picture: as many pixels as 150 dots per inch give, less when a side
// would pass 16,384 pixels or the picture 120,000,000 pixels.
export const MAX_DPI = 150;
export const MAX_SIDE = 16_384;
export const MAX_AREA = 120_000_000;

export function pngSize(widthPt: number, heightPt: number): { width: number; height: number; dpi: number } {
  const [w, h] = [Math.max(1, widthPt) / 72, Math.max(1, heightPt) / 72];
  const dpi = Math.min(MAX_DPI, MAX_SIDE / w, MAX_SIDE / h, Math.sqrt(MAX_AREA / (w * h)));
  const width = Math.max(1, Math.min(MAX_SIDE, Math.floor(w * dpi)));
  const height = Math.max(1, Math.min(MAX_SIDE, Math.floor(h * dpi)));
  return { width, height, dpi };
}
