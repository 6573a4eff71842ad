import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

export default defineConfig({
  plugins: [react()],
  // The update feed the build was configured with, for the texts that name its host, and the
  // addresses of the place map's online tiles (empty for the public services).
  define: {
    __KIVORA_UPDATE_FEED__: JSON.stringify(process.env.KIVORA_UPDATE_FEED ?? ""),
    __KIVORA_STREET_TILES__: JSON.stringify(process.env.KIVORA_STREET_TILES ?? ""),
    __KIVORA_SATELLITE_TILES__: JSON.stringify(process.env.KIVORA_SATELLITE_TILES ?? ""),
  },
  server: { port: 5173, strictPort: true },
  // The offline base map is one module of its own, loaded with the first map; 700 KB is its budget.
  build: { outDir: "dist", emptyOutDir: true, chunkSizeWarningLimit: 700 },
  test: { environment: "node", include: ["src/**/*.test.{ts,tsx}"] },
});
