// A prepared JPEG picture as an address a document can carry. Apart from the picture store, as
// the report worker, which has no bridge, needs it too.
export function jpegDataUrl(bytes: Uint8Array): string {
  let binary = "";
  for (let at = 0; at < bytes.length; at += 0x8000) binary += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
  return `data:image/jpeg;base64,${btoa(binary)}`;
}
