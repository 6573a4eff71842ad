// The tree's data crosses between the window and an engine's worker in parts. Every post is
// cloned on the window's thread as it is sent or received, and one of the whole snapshot's text
// (or of the people the page keeps) took up to seconds there: the window froze. A part (each of
// the snapshot's parts as the back end gave it) is cloned in a task of its own, with frames drawn
// between. Only the workers' transport splits and joins; the engines see whole messages.
import { appendPart, type ReportData, type ReportPerson, type ReportSnapshot, type TreeLoad } from "./reportData";

export const PEOPLE_PART = 2000;

export type TreePart = { type: "treePart"; text?: string; people?: ReportPerson[] };

// Marks on the window's timeline, read by the publishing benchmark beside its frames.
const mark = (name: string) => performance.mark(`tree-${name}`);
// A task of its own without a timer's wait: timers nested in timers wait at least 4 ms each.
const nextTask = () =>
  new Promise<void>((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
const carriedTree = (message: unknown): TreeLoad | undefined => (message as { tree?: TreeLoad }).tree;
const carriedView = (message: unknown): ReportData | undefined => (message as { view?: ReportData }).view;
const isPart = (message: unknown): message is TreePart => (message as { type?: string }).type === "treePart";

// The window's side of the sending: a message carrying a tree of more than one part goes as
// those parts, each in a task of its own, then the message with them left out. Messages keep
// their order.
export function partsSender(post: (message: unknown, transfer?: Transferable[]) => void): (message: unknown, transfer?: Transferable[]) => void {
  let queue = Promise.resolve();
  return (message, transfer) => {
    queue = queue.then(async () => {
      const tree = carriedTree(message);
      if (tree && tree.snapshot.length > 1) {
        for (const text of tree.snapshot) {
          post({ type: "treePart", text } satisfies TreePart);
          await nextTask();
        }
        message = { ...(message as object), tree: { ...tree, snapshot: [] } };
        mark("text-sent");
      }
      post(message, transfer);
    });
  };
}

// The worker's side: the snapshot's parts are parsed as they come, while the window sends the
// next, and joined into the message they belong to when it comes. A part that cannot be read
// goes to the engine as the snapshot's text, so that it answers with the reason.
export function partsJoiner(handle: (message: unknown) => void): (message: unknown) => void {
  let parts = 0;
  let joined: Record<string, unknown> = {};
  let unreadable: string | null = null;
  return (message) => {
    if (isPart(message)) {
      parts += 1;
      const text = message.text ?? "";
      try {
        if (unreadable === null) appendPart(joined, text);
      } catch {
        unreadable = text;
      }
      return;
    }
    const tree = carriedTree(message);
    if (tree && parts > 0) {
      if (unreadable === null) tree.joined = joined as unknown as ReportSnapshot;
      else tree.snapshot = [unreadable];
      [parts, joined, unreadable] = [0, {}, null];
    }
    handle(message);
  };
}

// The worker's reply carrying a view of the data goes as its people in parts, then the reply.
export function postViewInParts(post: (reply: unknown, transfer?: Transferable[]) => void, reply: unknown, transfer?: Transferable[]): void {
  const view = carriedView(reply);
  if (!view || view.people.length <= PEOPLE_PART) return post(reply, transfer);
  for (let start = 0; start < view.people.length; start += PEOPLE_PART) {
    post({ type: "treePart", people: view.people.slice(start, start + PEOPLE_PART) } satisfies TreePart);
  }
  post({ ...(reply as object), view: { ...view, people: [] } }, transfer);
}

// The window's side of the reply: the people's parts joined into the view they came before.
export function viewJoiner<R>(listener: (reply: R) => void): (reply: unknown) => void {
  let people: ReportPerson[] = [];
  return (reply) => {
    if (isPart(reply)) {
      if (people.length === 0) mark("view-first-part");
      for (const person of reply.people ?? []) people.push(person);
      return;
    }
    const view = carriedView(reply);
    if (view && people.length > 0) {
      view.people = people;
      people = [];
    }
    if (view) mark("view-joined");
    listener(reply as R);
    if (view) mark("view-shown");
  };
}
