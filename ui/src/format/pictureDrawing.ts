// A picture drawn with its stored crop and rotation onto a canvas, scaled to a size limit: the
// cut rectangle of the upright original, its sides swapped by a quarter turn. The media views
// and the charts' portraits draw pictures this way.
import { isDefaultEdits, type ImageEdits } from "./pictureEdits";

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface DrawPlan {
  // The part of the original that is kept.
  cut: Rect;
  // The output canvas.
  width: number;
  height: number;
  // The kept part's size once scaled, before the turn.
  drawnWidth: number;
  drawnHeight: number;
  rotation: number;
}

export function drawPlan(sourceWidth: number, sourceHeight: number, edits: ImageEdits, limit: number): DrawPlan {
  const plain = isDefaultEdits(edits);
  const cut: Rect = plain
    ? { x: 0, y: 0, width: sourceWidth, height: sourceHeight }
    : {
        x: edits.left * sourceWidth,
        y: edits.top * sourceHeight,
        width: sourceWidth * (1 - edits.left - edits.right),
        height: sourceHeight * (1 - edits.top - edits.bottom),
      };
  const sideways = edits.rotation === 90 || edits.rotation === 270;
  const outWidth = sideways ? cut.height : cut.width;
  const outHeight = sideways ? cut.width : cut.height;
  const scale = Math.min(1, limit / Math.max(outWidth, outHeight, 1));
  const width = Math.max(1, Math.round(outWidth * scale));
  const height = Math.max(1, Math.round(outHeight * scale));
  return {
    cut,
    width,
    height,
    drawnWidth: sideways ? height : width,
    drawnHeight: sideways ? width : height,
    rotation: plain ? 0 : edits.rotation,
  };
}

export interface Picture {
  width: number;
  height: number;
}

function context2d(canvas: HTMLCanvasElement): CanvasRenderingContext2D {
  const context = canvas.getContext("2d");
  if (!context) throw new Error("This window cannot draw pictures.");
  return context;
}

// The engine turns a decoded image element upright, as its file's orientation tag says, only
// when it is drawn whole: a part of it is cut from the file's stored pixels before they are
// turned, which put the crop of a turned photograph on the wrong side. Its part is therefore cut
// from an upright copy. Bitmaps and canvases hold upright pixels already.
function uprightSource(picture: CanvasImageSource & Picture, cut: Rect): CanvasImageSource {
  const whole = cut.x === 0 && cut.y === 0 && cut.width === picture.width && cut.height === picture.height;
  if (whole || !(picture instanceof HTMLImageElement)) return picture;
  const copy = document.createElement("canvas");
  copy.width = picture.width;
  copy.height = picture.height;
  context2d(copy).drawImage(picture, 0, 0, picture.width, picture.height);
  return copy;
}

// The picture upright, then cut, then turned by the edits' rotation.
export function drawEdited(picture: CanvasImageSource & Picture, edits: ImageEdits, limit: number): HTMLCanvasElement {
  const plan = drawPlan(picture.width, picture.height, edits, limit);
  const canvas = document.createElement("canvas");
  canvas.width = plan.width;
  canvas.height = plan.height;
  const context = context2d(canvas);
  context.translate(plan.width / 2, plan.height / 2);
  context.rotate((plan.rotation * Math.PI) / 180);
  const { cut } = plan;
  const source = uprightSource(picture, cut);
  context.drawImage(source, cut.x, cut.y, cut.width, cut.height, -plan.drawnWidth / 2, -plan.drawnHeight / 2, plan.drawnWidth, plan.drawnHeight);
  return canvas;
}
