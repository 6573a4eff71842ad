// Settings the program was built with, given to the page by the bundler.
declare const __KIVORA_UPDATE_FEED__: string | undefined;

export const UPDATE_FEED: string = typeof __KIVORA_UPDATE_FEED__ === "string" ? __KIVORA_UPDATE_FEED__ : "";

// The host a feed address names, or null for none or an address that is not one.
export function feedHost(feed: string): string | null {
  if (feed.trim() === "") return null;
  try {
    return new URL(feed).hostname || null;
  } catch {
    return null;
  }
}
