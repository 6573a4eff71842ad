// A stand-in for the desktop shell's page bridge whose replies the test sends in any order.
import { act } from "react";
import { vi } from "vitest";

export interface Call {
  command: string;
  args: Record<string, unknown>;
  resolve: (value: unknown) => void;
  reject: (text: string) => void;
}

export interface FakeShell {
  calls: Call[];
  emit: (event: string, payload?: unknown) => void;
  listeners: Map<string, Set<(payload: unknown) => void>>;
  // Replies to every call of a command at once, as given, instead of holding it.
  answer: (command: string, reply: (args: Record<string, unknown>) => unknown) => void;
}

export function installFakeShell(label = "main"): FakeShell {
  const calls: Call[] = [];
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const answers = new Map<string, (args: Record<string, unknown>) => unknown>();
  const fake: FakeShell = {
    calls,
    listeners,
    emit: (event, payload) => listeners.get(event)?.forEach((handler) => handler(payload)),
    answer: (command, reply) => answers.set(command, reply),
  };
  const invoke = (command: string, args: Record<string, unknown> = {}): Promise<unknown> => {
    const answer = answers.get(command);
    if (answer) {
      try {
        return Promise.resolve(answer(args));
      } catch (failure) {
        return Promise.reject(failure);
      }
    }
    return new Promise((resolve, reject) => calls.push({ command, args, resolve, reject }));
  };
  vi.stubGlobal("__KIVORA__", {
    label,
    // With `{ text: true }`, the shell's text of the same reply.
    invoke: (command: string, args: Record<string, unknown> = {}, options?: { text?: boolean }) =>
      options?.text === true ? invoke(command, args).then((value) => JSON.stringify(value ?? null)) : invoke(command, args),
    listen: (event: string, handler: (message: { event: string; payload: unknown }) => void) => {
      const entry = (payload: unknown) => handler({ event, payload });
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event)!.add(entry);
      return Promise.resolve(() => listeners.get(event)!.delete(entry));
    },
  });
  return fake;
}

// Lets pending promise callbacks run.
export async function settle(): Promise<void> {
  for (let round = 0; round < 5; round += 1) await Promise.resolve();
}

// The oldest held call of `command`, taken from the list.
export function pending(fake: FakeShell, command: string) {
  const call = fake.calls.find((candidate) => candidate.command === command);
  if (!call) throw new Error(`no pending ${command}; have ${fake.calls.map((c) => c.command).join(", ")}`);
  fake.calls.splice(fake.calls.indexOf(call), 1);
  return call;
}

// Settles the oldest held call of `command` with `value`, or rejects it with that text.
export async function reply(fake: FakeShell, command: string, value: unknown, failed = false) {
  const call = pending(fake, command);
  await act(async () => {
    if (failed) call.reject(value as string);
    else call.resolve(value);
    await settle();
  });
  return call;
}
