import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

export default defineConfig({
  plugins: [react()],
  // The update feed the build was configured with, for the texts that name its host.
  define: { __KIVORA_UPDATE_FEED__: JSON.stringify(process.env.KIVORA_UPDATE_FEED ?? "") },
  server: { port: 5173, strictPort: true },
  build: { outDir: "dist", emptyOutDir: true },
  test: { environment: "node", include: ["src/**/*.test.{ts,tsx}"] },
});
