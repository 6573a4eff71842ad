import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { join, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { defineConfig, type Plugin } from "vite";
import react from "@vitejs/plugin-react";

// pdf.js's character maps, standard fonts, colour profiles and image decoders, built and served
// under "pdfjs/" so that the preview needs no network.
const PDFJS_ROOT = fileURLToPath(new URL("node_modules/pdfjs-dist/", import.meta.url));
const PDFJS_DIRECTORIES = ["cmaps", "standard_fonts", "iccs", "wasm"];

function pdfjsAssets(): Plugin {
  return {
    name: "kivora-pdfjs-assets",
    generateBundle() {
      for (const directory of PDFJS_DIRECTORIES) {
        // The script sandbox (quickjs) serves only the viewer's forms, which the preview does not use.
        for (const name of readdirSync(join(PDFJS_ROOT, directory)).filter((file) => !file.startsWith("quickjs"))) {
          const source = readFileSync(join(PDFJS_ROOT, directory, name));
          this.emitFile({ type: "asset", fileName: `pdfjs/${directory}/${name}`, source });
        }
      }
    },
    configureServer(server) {
      server.middlewares.use("/pdfjs/", (request, response, next) => {
        const file = resolve(PDFJS_ROOT, `.${decodeURIComponent((request.url ?? "").split("?")[0])}`);
        const inside = PDFJS_DIRECTORIES.some((directory) => file.startsWith(join(PDFJS_ROOT, directory) + sep));
        if (!inside || !existsSync(file) || !statSync(file).isFile()) return next();
        response.end(readFileSync(file));
      });
    },
  };
}

export default defineConfig({
  plugins: [react(), pdfjsAssets()],
  // The update feed the build was configured with, for the texts that name its host, and the
  // addresses of the place map's online tiles (empty for the public services), and what the
  // privacy statement names: the usage and crash services' hosts and its contact, policy and date.
  define: {
    __KIVORA_UPDATE_FEED__: JSON.stringify(process.env.KIVORA_UPDATE_FEED ?? ""),
    __KIVORA_STREET_TILES__: JSON.stringify(process.env.KIVORA_STREET_TILES ?? ""),
    __KIVORA_SATELLITE_TILES__: JSON.stringify(process.env.KIVORA_SATELLITE_TILES ?? ""),
    __KIVORA_ANALYTICS_ENDPOINT__: JSON.stringify(process.env.KIVORA_ANALYTICS_ENDPOINT ?? ""),
    __KIVORA_CRASH_HOST__: JSON.stringify(process.env.KIVORA_CRASH_HOST ?? ""),
    __KIVORA_PRIVACY_CONTACT__: JSON.stringify(process.env.KIVORA_PRIVACY_CONTACT ?? ""),
    __KIVORA_PRIVACY_POLICY__: JSON.stringify(process.env.KIVORA_PRIVACY_POLICY ?? ""),
    __KIVORA_PRIVACY_DATE__: JSON.stringify(process.env.KIVORA_PRIVACY_DATE ?? ""),
    __KIVORA_PLACE_SEARCH__: JSON.stringify(process.env.KIVORA_PLACE_SEARCH ?? ""),
  },
  server: { port: 5173, strictPort: true },
  // The offline base map is one module of its own, loaded with the first map; 700 KB is its budget.
  build: { outDir: "dist", emptyOutDir: true, chunkSizeWarningLimit: 700 },
  // The report worker loads pdfmake and the serif font on demand, which needs module chunks.
  worker: { format: "es" },
  // Tests that load their module afresh can take seconds on a machine busy with other suites.
  test: { environment: "node", include: ["src/**/*.test.{ts,tsx}", "eslint.config.test.ts"], testTimeout: 30000 },
});
