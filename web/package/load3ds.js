// load3ds(bytes, { maps }) -> { glb, messages, stats }: one .3ds file (and
// the texture maps it names) to a binary glTF file, in a Web Worker, so a
// large or hostile file never holds up the page. Nothing leaves the machine.
import workerSource from './worker-source.js';

let worker = null;
let workerUrl = null;
let nextId = 1;
const pending = new Map();

function failAll(error) {
  for (const { reject, timer } of pending.values()) {
    clearTimeout(timer);
    reject(error);
  }
  pending.clear();
}

// Ends the worker and every load in it; the next load starts a new one.
export function stopLoads(reason = 'stopped') {
  if (worker !== null) {
    worker.terminate();
    URL.revokeObjectURL(workerUrl);
    worker = null;
    workerUrl = null;
  }
  failAll(new Error(reason));
}

function startWorker() {
  // From a Blob, so that a page opened from disk may start it too.
  workerUrl = URL.createObjectURL(new Blob([workerSource], { type: 'text/javascript' }));
  worker = new Worker(workerUrl);
  worker.onmessage = (event) => {
    const { id, result, error, messages } = event.data;
    const job = pending.get(id);
    if (job === undefined) return;
    pending.delete(id);
    clearTimeout(job.timer);
    if (error !== undefined) {
      const failure = new Error(error);
      failure.messages = messages ?? [];
      job.reject(failure);
    } else {
      job.resolve(result);
    }
  };
  worker.onerror = (event) => {
    event.preventDefault();
    stopLoads(`the reader stopped: ${event.message || 'unknown error'}`);
  };
}

function asBytes(data) {
  if (data instanceof Uint8Array) return data.slice();
  if (data instanceof ArrayBuffer) return new Uint8Array(data.slice(0));
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer.slice(data.byteOffset, data.byteOffset + data.byteLength));
  throw new TypeError('bytes must be a Uint8Array or an ArrayBuffer');
}

// The bytes themselves where they fill their own buffer, which then moves to
// the worker (detached here); a copy otherwise.
function movable(data) {
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  if (ArrayBuffer.isView(data) && data.byteOffset === 0 && data.byteLength === data.buffer.byteLength &&
      data.buffer instanceof ArrayBuffer) {
    return new Uint8Array(data.buffer);
  }
  return asBytes(data);
}

/**
 * bytes: the .3ds file (Uint8Array or ArrayBuffer).
 * options.maps: names to bytes (a Map or a plain object), the names as the
 *   file's folder holds them ("maps/stripes.tga"); the file's own names find
 *   them in any letter case and with backslashes, as the desktop tools do.
 *   Nothing outside these is ever opened.
 * options.name: the file's name, for messages (default "model.3ds").
 * options.timeout: milliseconds after which the load is given up (0: never).
 * options.transfer: hand the bytes' buffer to the worker instead of a copy
 *   of it (it is detached here; the result's model holds the bytes again).
 * options.parts: the document as its JSON text and one ArrayBuffer a buffer
 *   view (json, views) in place of the .glb, for GLTFLoader (ThreeDSLoader).
 * Resolves to { glb: Uint8Array, messages: [{ caption, text }], stats,
 * missing: [map names the file asked for and maps did not hold], model: the
 * .3ds bytes }; rejects with an Error (and its .messages) when the bytes are
 * no 3DS file.
 */
export function load3ds(bytes, options = {}) {
  const { maps = {}, name = 'model.3ds', timeout = 0, transfer = false, parts = false } = options;
  const model = transfer ? movable(bytes) : asBytes(bytes);
  const entries = maps instanceof Map ? [...maps.entries()] : Object.entries(maps);
  const mapList = entries.map(([mapName, data]) => [String(mapName), asBytes(data)]);
  if (worker === null) startWorker();
  const id = nextId++;
  return new Promise((resolve, reject) => {
    const job = { resolve, reject, timer: undefined };
    if (timeout > 0) {
      job.timer = setTimeout(() => {
        pending.delete(id);
        reject(new Error(`reading ${name} took longer than ${timeout / 1000} s: stopped`));
        // The worker may be stuck in that file: it goes, with what it held.
        stopLoads('stopped with a load that took too long');
      }, timeout);
    }
    pending.set(id, job);
    worker.postMessage({ id, name, model, maps: mapList, parts },
      [model.buffer, ...mapList.map(([, data]) => data.buffer)]);
  });
}
