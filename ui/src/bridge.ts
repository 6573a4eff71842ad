// The page's one way to the back end. Inside the desktop program the shell provides
// window.__KIVORA__; in a plain browser (the development server alone) every command fails at
// once with a clear message and subscriptions do nothing, so views render their notices.

export type Unlisten = () => void;

interface Shell {
  readonly label: string;
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (event: { event: string; payload: unknown }) => void): Promise<Unlisten>;
}

export const NO_BACKEND =
  "No desktop back end was detected: run the interface inside the Kivora application, not in a browser development server.";

function shell(): Shell | undefined {
  return (globalThis as { __KIVORA__?: Shell }).__KIVORA__;
}

export const backendAvailable = shell() !== undefined;

export function currentWindowLabel(): string {
  return shell()?.label ?? "main";
}

// Resolves with the reply, or rejects with the back end's message text (a string).
export function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const backend = shell();
  if (!backend) return Promise.reject(NO_BACKEND);
  return backend.invoke(command, args) as Promise<T>;
}

// A failure as the text the user reads.
export function failureText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}
