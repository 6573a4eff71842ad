// The page's content policy allows the online map tiles' addresses for the page's whole life;
// while the user has online tiles off, the page narrows that policy so that nothing on it can
// reach them. A policy only ever narrows, so turning the tiles back on reloads the page, which
// comes back under the wider one.
import type { PlaceOnlineServices } from "./placeOnlineServices";

const MARK = "data-kivora-online-off";

function narrowed(doc: Document): boolean {
  return doc.head.querySelector(`meta[${MARK}]`) !== null;
}

// Narrows the policy while online tiles are off; true when the choice needs the page reloaded.
export function holdPolicyToChoice(services: PlaceOnlineServices, doc: Document = document): boolean {
  if (services.onlineTiles) return narrowed(doc);
  if (narrowed(doc)) return false;
  const meta = doc.createElement("meta");
  meta.httpEquiv = "Content-Security-Policy";
  meta.content = "img-src 'self' data: blob:";
  meta.setAttribute(MARK, "");
  doc.head.appendChild(meta);
  return false;
}
