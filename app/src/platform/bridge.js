// The page's one way to the back end, injected before any script of the page runs:
// window.__KIVORA__ with `label`, `invoke(command, args, options)` and `listen(event, handler)`.
(() => {
  const label = __KIVORA_LABEL__;
  const mayListen = __KIVORA_MAY_LISTEN__;
  // The window's secret, known only to this script of the main frame: every frame can reach the
  // message handler, but the shell answers only messages that carry it.
  const key = __KIVORA_KEY__;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const ipc = handlers && handlers.ipc;
  if (!ipc) return;
  // Taken now, so that a script of the page cannot put something else in their place.
  const post = ipc.postMessage.bind(ipc);
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const decode = atob;
  const Bytes = Uint8Array;
  const Buffer = ArrayBuffer;
  const joinBytes = Bytes.prototype.join;
  const sliceBytes = Bytes.prototype.subarray;
  // Binary data comes as base64 text and goes on as an ArrayBuffer.
  const buffer = (text) => {
    const raw = decode(text);
    const bytes = new Bytes(raw.length);
    for (let i = 0; i < raw.length; i += 1) bytes[i] = raw.charCodeAt(i);
    return bytes.buffer;
  };
  const listeners = new Map();
  const text = (error) => String(error && error.message !== undefined ? error.message : error);

  // A byte array goes to the back end as a JSON list of its numbers. JSON.stringify would write
  // it as an object keyed by index, and a plain array of sixteen million numbers costs far more
  // memory than its text: each array is written in slices and spliced in where a marker stood.
  const BYTE_SLICE = 65536;
  const byteList = (bytes) => {
    const slices = [];
    for (let start = 0; start < bytes.length; start += BYTE_SLICE) {
      slices.push(joinBytes.call(sliceBytes.call(bytes, start, start + BYTE_SLICE), ","));
    }
    return `[${slices.join(",")}]`;
  };
  const serialize = (args) => {
    const arrays = [];
    const marker = `kivora-bytes-${Math.random().toString(36).slice(2)}-`;
    const text = stringify(args, (_key, value) => {
      if (!(value instanceof Bytes)) return value;
      arrays.push(value);
      return `${marker}${arrays.length - 1}`;
    });
    if (arrays.length === 0) return text;
    return text.replace(new RegExp(`"${marker}(\\d+)"`, "g"), (_match, index) => byteList(arrays[Number(index)]));
  };

  const send = (command, args, read) => {
    let payload;
    try {
      payload = serialize(args === undefined ? {} : args);
    } catch (error) {
      return Promise.reject(text(error));
    }
    return post({ command: String(command), args: payload, key }).then(read, (error) => {
      throw text(error);
    });
  };
  const readValue = (reply) => {
    const answer = parse(reply);
    if (answer.ok) return answer.bytes === undefined ? answer.value : buffer(answer.bytes);
    throw answer.error;
  };

  // The reply's value as its JSON text, unparsed: a reply of many megabytes is then parsed where
  // it is used (a worker) instead of on the window's thread. The shell writes a successful reply
  // as this prefix, the value's text and "}"; any other reply is read in full.
  const VALUE_PREFIX = '{"ok":true,"value":';
  const startsWith = String.prototype.startsWith;
  const endsWith = String.prototype.endsWith;
  const slice = String.prototype.slice;
  const valueText = (reply) => {
    if (typeof reply === "string" && startsWith.call(reply, VALUE_PREFIX) && endsWith.call(reply, "}")) {
      return slice.call(reply, VALUE_PREFIX.length, -1);
    }
    const answer = readValue(reply);
    if (answer instanceof Buffer) throw "The reply is binary data, not text";
    return stringify(answer === undefined ? null : answer);
  };
  // With `{ text: true }` the reply's value comes as its JSON text.
  const invoke = (command, args, options) => send(command, args, options && options.text === true ? valueText : readValue);

  const listen = (event, handler) => {
    if (!mayListen) return Promise.reject("this window may not listen to events");
    const name = String(event);
    if (!listeners.has(name)) listeners.set(name, new Set());
    const entry = (payload) => handler({ event: name, payload });
    listeners.get(name).add(entry);
    return Promise.resolve(() => {
      const set = listeners.get(name);
      if (set) set.delete(entry);
    });
  };

  // The back end delivers an event as a "kivora-event" DOM event carrying its name and payload.
  window.addEventListener("kivora-event", (event) => {
    const detail = event.detail || {};
    const set = listeners.get(String(detail.event));
    if (set) for (const entry of [...set]) entry(detail.payload);
  });

  Object.defineProperty(window, "__KIVORA__", {
    value: Object.freeze({ label, invoke, listen }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
