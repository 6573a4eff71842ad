// A small base map in the asset's own form, for the map's tests: two countries, a lake, a
// border and a town of every rank near one point, in three columns north of the first
// country's name, so that no two names run into each other from zoom 6 on.
import type { OfflineBaseMapAsset } from "../../generated/offline-basemap.js";

// A square outline around a point, delta-encoded in hundredths of a degree.
function square(longitude: number, latitude: number, half: number): number[] {
  const [x, y, h] = [longitude * 100, latitude * 100, half * 100];
  return [x - h, y - h, 2 * h, 0, 0, 2 * h, -2 * h, 0];
}

export const fixtureAsset: OfflineBaseMapAsset = {
  source: "Natural Earth 1:50m and 1:10m v4.1.0 (public domain), simplified for Kivora",
  scale: 100,
  countries: [
    { name: "Bigland", label: [10, 50], rank: 2, shape: [[square(10, 50, 5)]] },
    { name: "Smallland", label: [20, 45], rank: 6, shape: [[square(20, 45, 1), square(20, 45, 0.2)]] },
  ],
  lakes: [[square(10, 50, 0.5)]],
  boundaries: [[1500, 4500, 0, 1000]],
  cities: Array.from(
    { length: 11 },
    (_, rank) => [`Town ${rank}`, 1030 + (rank % 3) * 130, 5030 + rank * 10, rank] as [string, number, number, number],
  ),
};
