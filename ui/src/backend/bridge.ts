// The page's one way to the back end. Inside the desktop program the shell provides
// window.__KIVORA__; in a plain browser (the development server alone) every command fails at
// once with a clear message and subscriptions do nothing, so views render their notices.
import { useCallback, useEffect, useRef, useState } from "react";

export type Unlisten = () => void;

interface Shell {
  readonly label: string;
  invoke(command: string, args?: Record<string, unknown>, options?: { text?: boolean }): Promise<unknown>;
  listen(event: string, handler: (event: { event: string; payload: unknown }) => void): Promise<Unlisten>;
}

export const NO_BACKEND =
  "No desktop back end was detected: run the interface inside the Kivora application, not in a browser development server.";

function shell(): Shell | undefined {
  return (globalThis as { __KIVORA__?: Shell }).__KIVORA__;
}

export const backendAvailable = shell() !== undefined;

export function currentWindowLabel(): string {
  const label = backendAvailable ? shell()?.label : undefined;
  return typeof label === "string" && label !== "" ? label : "main";
}

// Every command sent so far is counted: a reply to a command sent after an edit was answered
// holds that edit, whatever order the replies come in.
let commandsSentCount = 0;

export function commandsSent(): number {
  return commandsSentCount;
}

function send<T>(call: (backend: Shell) => Promise<unknown>): Promise<T> {
  commandsSentCount += 1;
  const backend = backendAvailable ? shell() : undefined;
  if (!backend) return Promise.reject(NO_BACKEND);
  return call(backend) as Promise<T>;
}

// Resolves with the reply, or rejects with the back end's message text (a string).
export function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return send((backend) => backend.invoke(command, args));
}

// As `invoke`, but resolves with the reply's JSON text, for a large reply that is parsed
// elsewhere (in a worker) rather than on the window's thread.
export function invokeText(command: string, args: Record<string, unknown> = {}): Promise<string> {
  return send((backend) => backend.invoke(command, args, { text: true }));
}

// A failure as the text the user reads.
export function failureText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

// --- Events ---------------------------------------------------------------------------------

const nothing: Unlisten = () => {};

function listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten> {
  const backend = backendAvailable ? shell() : undefined;
  if (!backend) return Promise.resolve(nothing);
  return backend.listen(event, (message) => handler(message.payload));
}

function field(payload: unknown, key: string): unknown {
  return payload !== null && typeof payload === "object" ? (payload as Record<string, unknown>)[key] : undefined;
}

export function treeChangeConcerns(payload: unknown, label: string = currentWindowLabel()): boolean {
  const windows = field(payload, "windows");
  return !Array.isArray(windows) || windows.includes(label);
}

export function listenTreeChanged(callback: () => void): Promise<Unlisten> {
  return listen("tree-changed", (payload) => {
    if (treeChangeConcerns(payload)) callback();
  });
}

export function listenWindowsChanged(callback: () => void): Promise<Unlisten> {
  return listen("windows-changed", () => callback());
}

export function listenMenuCommand(callback: (id: string) => void): Promise<Unlisten> {
  return listen("menu-command", (payload) => {
    const id = field(payload, "id");
    if (field(payload, "window") === currentWindowLabel() && typeof id === "string") callback(id);
  });
}

export function listenUpdateProgress(callback: (payload: unknown) => void): Promise<Unlisten> {
  return listen("update-progress", (payload) => callback(payload ?? null));
}

export function listenUpdateReveal(callback: (payload: unknown) => void): Promise<Unlisten> {
  return listen("update-progress-reveal", (payload) => {
    if (payload !== null && payload !== undefined) callback(payload);
  });
}

// The payload is the message text, but the listener fetches it with `startup_error`.
export function listenOpenError(callback: () => void): Promise<Unlisten> {
  return listen("open-error", () => callback());
}

export interface DragDropEvent {
  type: "enter" | "over" | "drop" | "leave";
  paths?: string[];
}

function dragPaths(payload: unknown): string[] {
  const paths = field(payload, "paths");
  return Array.isArray(paths) ? paths.filter((path): path is string => typeof path === "string") : [];
}

export async function listenDragDrop(callback: (event: DragDropEvent) => void): Promise<Unlisten> {
  const ends = await Promise.all([
    listen("drag-enter", (payload) => callback({ type: "enter", paths: dragPaths(payload) })),
    listen("drag-over", () => callback({ type: "over" })),
    listen("drag-drop", (payload) => callback({ type: "drop", paths: dragPaths(payload) })),
    listen("drag-leave", () => callback({ type: "leave" })),
  ]);
  return () => ends.forEach((end) => end());
}

// --- Small shared helpers -------------------------------------------------------------------

export const MIGRATION_EXTENSIONS = [".ged", ".gedcom", ".ftm", ".ftmb"];
export const PORTRAIT_EXTENSIONS = ["jpg", "jpeg", "png", "gif", "bmp", "webp"];

export function isMigrationSource(name: string): boolean {
  const lower = name.toLowerCase();
  return MIGRATION_EXTENSIONS.some((extension) => lower.endsWith(extension));
}

export function isPortraitImage(name: string): boolean {
  const lower = name.toLowerCase();
  return PORTRAIT_EXTENSIONS.some((extension) => lower.endsWith(`.${extension}`));
}

export function sexCode(sex: string | null | undefined): "M" | "F" | "O" | "U" {
  if (sex === "Male") return "M";
  if (sex === "Female") return "F";
  if (sex === "Other") return "O";
  return "U";
}

export interface SourceFormat {
  kind: string;
  version?: string | null;
}

export function sourceFormatLabel(format: SourceFormat): string {
  switch (format.kind) {
    case "gedcom":
      return `GEDCOM ${format.version ?? ""}`;
    case "ftm_tree":
      return "Family Tree Maker tree file";
    case "archive":
      return "ZIP archive";
    default:
      return format.kind.replaceAll("_", " ");
  }
}

export interface HistoricalEvent {
  start_year: number;
  end_year?: number | null;
}

export function historicalYears(event: HistoricalEvent): string {
  const end = event.end_year;
  return end !== null && end !== undefined && end !== event.start_year
    ? `${event.start_year}–${end}`
    : String(event.start_year);
}

export function sourceBibliography<T = unknown>(): Promise<T> {
  return invoke<T>("source_bibliography");
}

// --- Hooks ----------------------------------------------------------------------------------

// Ends a subscription when the view goes, also one that is only made after that.
export function useSubscription(subscribe: () => Promise<() => void>): void {
  useEffect(() => {
    let cancelled = false;
    let unlisten: (() => void) | undefined;
    subscribe().then((end) => {
      if (cancelled) end();
      else unlisten = end;
    });
    return () => {
      cancelled = true;
      unlisten?.();
    };
    // The subscription is made once, when the view is first shown.
  }, []);
}

const NO_REPLY = { data: null, sentAt: 0 };

export interface CommandQuery<T> {
  data: T | null;
  error: string | null;
  loading: boolean;
  // The `commandsSent` count just after the request whose reply is `data` went; 0 before any.
  sentAt: number;
  refresh: () => void;
}

// Loads a command's reply into a view. Only the newest request's reply is kept; a new but
// equal arguments object sends nothing, and a new revision keeps the old data while it reloads.
export function useCommandQuery<T>(
  command: string,
  args: Record<string, unknown> = {},
  revision = 0,
  enabled = true,
): CommandQuery<T> {
  const argsText = JSON.stringify(args);
  const [reply, setReply] = useState<{ data: T | null; sentAt: number }>(NO_REPLY);
  const [error, setError] = useState<string | null>(null);
  const [loading, setLoading] = useState(false);
  const [refreshCount, setRefreshCount] = useState(0);
  const previous = useRef<{ command: string; argsText: string } | null>(null);

  useEffect(() => {
    const last = previous.current;
    if (!last || last.command !== command || last.argsText !== argsText) setReply(NO_REPLY);
    previous.current = { command, argsText };
    setError(null);
    if (!enabled) {
      setReply(NO_REPLY);
      setLoading(false);
      return;
    }
    let current = true;
    setLoading(true);
    const answer = invoke<T>(command, JSON.parse(argsText) as Record<string, unknown>);
    const sentAt = commandsSent();
    answer.then(
      (data) => {
        if (!current) return;
        setReply({ data, sentAt });
        setLoading(false);
      },
      (failure) => {
        if (!current) return;
        setError(failureText(failure));
        setLoading(false);
      },
    );
    return () => {
      current = false;
    };
  }, [command, argsText, revision, refreshCount, enabled]);

  const refresh = useCallback(() => setRefreshCount((count) => count + 1), []);
  return { data: reply.data, error, loading, sentAt: reply.sentAt, refresh };
}

export interface CommandAction {
  run: <R>(task: () => Promise<R>) => Promise<R | undefined>;
  error: string | null;
  busy: boolean;
  clearError: () => void;
}

// Runs edits with one busy flag and the last failure as text; results that arrive after the
// view has gone change nothing.
export function useCommandAction(onSuccess?: () => void): CommandAction {
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const unmounts = useRef(0);
  const success = useRef(onSuccess);
  success.current = onSuccess;

  useEffect(
    () => () => {
      unmounts.current += 1;
    },
    [],
  );

  const run = useCallback(async <R,>(task: () => Promise<R>): Promise<R | undefined> => {
    const started = unmounts.current;
    setBusy(true);
    setError(null);
    try {
      const result = await task();
      if (unmounts.current !== started) return undefined;
      success.current?.();
      return result;
    } catch (failure) {
      if (unmounts.current === started) setError(failureText(failure));
      return undefined;
    } finally {
      if (unmounts.current === started) setBusy(false);
    }
  }, []);

  const clearError = useCallback(() => setError(null), []);
  return { run, error, busy, clearError };
}

// --- Saving an export -----------------------------------------------------------------------

export type ExportKind = "chart" | "png" | "pdf" | "csv";

// Each of the characters no file system takes in a name becomes an underscore.
export function safeFileName(text: string): string {
  return text.replace(/[<>:"/\\|?*\u0000-\u001f]/g, "_");
}

// Asks for a target file, builds the content only then, and writes it; null when nothing was
// written. The save dialog has already asked about replacing the very name it returned, so
// its answer goes as `overwrite`; a back end that still refuses is asked about once more.
export async function saveExportFile(
  kind: ExportKind,
  defaultName: string | null | undefined,
  command: string,
  buildArgs: () => Record<string, unknown> | Promise<Record<string, unknown>>,
  confirm: (question: string) => boolean = (question) => globalThis.confirm(question),
): Promise<string | null> {
  const ask: Record<string, unknown> = { kind, save: true };
  if (defaultName) ask.defaultName = defaultName;
  const path = await invoke<string | null>("choose_path", ask);
  if (!path) return null;
  const exists = await invoke<boolean>("export_path_exists", { path }).then(
    (answer) => answer === true,
    () => false,
  );
  const content = await buildArgs();
  try {
    await invoke(command, { ...content, path, overwrite: exists });
  } catch (failure) {
    const text = failureText(failure);
    if (!text.includes("Confirm overwrite:")) throw failure;
    if (!confirm(`Replace the existing file “${path}”?`)) return null;
    await invoke(command, { ...content, path, overwrite: true });
  }
  return path;
}
