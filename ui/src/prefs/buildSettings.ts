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

// The place map's online tile addresses, with {z}, {x} and {y}; a build may name its own.
declare const __KIVORA_STREET_TILES__: string | undefined;
declare const __KIVORA_SATELLITE_TILES__: string | undefined;

function setting(value: string | undefined, fallback: string): string {
  return typeof value === "string" && value.trim() !== "" ? value.trim() : fallback;
}

export const STREET_TILES = setting(
  typeof __KIVORA_STREET_TILES__ === "string" ? __KIVORA_STREET_TILES__ : undefined,
  "https://tile.openstreetmap.org/{z}/{x}/{y}.png",
);
export const SATELLITE_TILES = setting(
  typeof __KIVORA_SATELLITE_TILES__ === "string" ? __KIVORA_SATELLITE_TILES__ : undefined,
  "https://tiles.maps.eox.at/wmts/1.0.0/s2cloudless-2020_3857/default/g/{z}/{y}/{x}.jpg",
);

// What the privacy statement names: the hosts the usage and crash services send to (empty when
// the build has none), and the statement's contact address, full policy address and date.
declare const __KIVORA_ANALYTICS_ENDPOINT__: string | undefined;
declare const __KIVORA_CRASH_HOST__: string | undefined;
declare const __KIVORA_PRIVACY_CONTACT__: string | undefined;
declare const __KIVORA_PRIVACY_POLICY__: string | undefined;
declare const __KIVORA_PRIVACY_DATE__: string | undefined;

export const ANALYTICS_HOST: string | null = feedHost(
  setting(typeof __KIVORA_ANALYTICS_ENDPOINT__ === "string" ? __KIVORA_ANALYTICS_ENDPOINT__ : undefined, ""),
);
export const CRASH_HOST: string = setting(typeof __KIVORA_CRASH_HOST__ === "string" ? __KIVORA_CRASH_HOST__ : undefined, "");
export const PRIVACY_CONTACT: string = setting(typeof __KIVORA_PRIVACY_CONTACT__ === "string" ? __KIVORA_PRIVACY_CONTACT__ : undefined, "");
export const PRIVACY_POLICY: string = setting(typeof __KIVORA_PRIVACY_POLICY__ === "string" ? __KIVORA_PRIVACY_POLICY__ : undefined, "");
export const PRIVACY_DATE: string = setting(typeof __KIVORA_PRIVACY_DATE__ === "string" ? __KIVORA_PRIVACY_DATE__ : undefined, "");

// The online place-search service's address; empty when the build has none, and then every
// location search stays offline.
declare const __KIVORA_PLACE_SEARCH__: string | undefined;

export const PLACE_SEARCH: string = setting(typeof __KIVORA_PLACE_SEARCH__ === "string" ? __KIVORA_PLACE_SEARCH__ : undefined, "");
