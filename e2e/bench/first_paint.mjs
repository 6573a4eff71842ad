// How soon after the program is started its first window shows the page: the page's own Paint
// Timing against the moment the driver was asked to start the program, under Xvfb.
// `npm run bench` with KIVORA_BINARY naming the program; KIVORA_BENCH_RUNS starts (default 5).
import { loadavg } from "node:os";
import { startApp } from "../support.mjs";

const runs = Number(process.env.KIVORA_BENCH_RUNS ?? 5);

async function paintedAfterLaunch() {
  const app = await startApp();
  try {
    const paint = await app.driver.wait(
      () =>
        app.driver.executeScript(`
          const entries = performance.getEntriesByType("paint");
          const first = entries.find((entry) => entry.name === "first-contentful-paint") ?? entries[0];
          return first ? { name: first.name, origin: performance.timeOrigin, after: first.startTime } : null;`),
      10000,
    );
    // The page's clock starts at its navigation; both clocks are the computer's wall time.
    return { name: paint.name, ms: paint.origin + paint.after - app.launchedAt, page: paint.after };
  } finally {
    await app.stop();
  }
}

const figures = [];
for (let run = 0; run < runs; run += 1) {
  const { name, ms, page } = await paintedAfterLaunch();
  figures.push(ms);
  console.log(`start ${run + 1}: ${name} ${ms.toFixed(0)} ms after launch, ${page.toFixed(0)} ms of it after the page's navigation`);
}
figures.sort((a, b) => a - b);
const median = figures[Math.floor(figures.length / 2)];
console.log(
  `first paint after launch: median ${median.toFixed(0)} ms, range ${figures[0].toFixed(0)}–${figures.at(-1).toFixed(0)} ms ` +
    `over ${runs} starts (load ${loadavg()[0].toFixed(1)}; target < 1000 ms)`,
);
