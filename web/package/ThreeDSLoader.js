// A three.js loader for .3ds files that reads them with viewer3ds (per-face
// materials, smoothing groups, texture maps found in any letter case) and
// hands three.js a glTF document through its own GLTFLoader. It takes
// TDSLoader's place:
//   const group = await new ThreeDSLoader().loadAsync('models/ship.3ds');
//   scene.add(group);
// load() fetches the maps the file names from beside it; parse() takes them
// from the maps given.
import { FileLoader, Loader, LoaderUtils } from 'three';
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js';

import { load3ds } from './load3ds.js';

// A name inside a .3ds file as a URL below the model's folder; null for
// names that would lead elsewhere (absolute, drive letters, "..").
function relativeMapUrl(name) {
  const parts = name.replace(/\\/g, '/').split('/');
  if (/^[A-Za-z]:/.test(name) || parts[0] === '' || parts.includes('..')) return null;
  return parts.filter((part) => part !== '' && part !== '.').map(encodeURIComponent).join('/');
}

export class ThreeDSLoader extends Loader {
  constructor(manager) {
    super(manager);
    this.timeout = 0;  // milliseconds a load may take; 0: no bound
  }

  load(url, onLoad, onProgress, onError) {
    const base = this.path === '' ? LoaderUtils.extractUrlBase(url) : this.path;
    const fail = (error) => {
      if (onError) onError(error);
      else console.error(error);
      this.manager.itemError(url);
    };
    this.manager.itemStart(url);
    const files = new FileLoader(this.manager);
    files.setPath(this.path);
    files.setResponseType('arraybuffer');
    files.setRequestHeader(this.requestHeader);
    files.setWithCredentials(this.withCredentials);
    files.load(url, async (buffer) => {
      try {
        const name = decodeURIComponent(url.split('/').pop().split(/[?#]/)[0]) || 'model.3ds';
        // First without maps, to learn which the file names; then with them.
        // The fetched bytes are ours to move to the worker, which gives them back.
        const options = { name, timeout: this.timeout, transfer: true, parts: true };
        const first = await load3ds(buffer, options);
        const maps = await this.fetchMaps(base, first.missing);
        const result = maps.size === 0 ? first : await load3ds(first.model, { ...options, maps });
        onLoad(await this.groupFrom(result));
      } catch (error) {
        fail(error);
      }
      this.manager.itemEnd(url);
    }, onProgress, (error) => {
      fail(error);
      this.manager.itemEnd(url);
    });
  }

  async fetchMaps(base, names) {
    const maps = new Map();
    await Promise.all(names.map(async (name) => {
      const relative = relativeMapUrl(name);
      if (relative === null) return;
      // As named, in lower case, with its extension in lower case, in upper
      // case: servers are seldom blind to case, and files made on Windows
      // name their maps in any case.
      const lowerExtension = relative.replace(/\.[^./]*$/, (extension) => extension.toLowerCase());
      for (const candidate of new Set([relative, relative.toLowerCase(), lowerExtension, relative.toUpperCase()])) {
        try {
          const response = await fetch(base + candidate, { credentials: this.withCredentials ? 'include' : 'same-origin' });
          if (response.ok) {
            maps.set(name, new Uint8Array(await response.arrayBuffer()));
            return;
          }
        } catch {
          // not there: the next spelling, or the map stays missing
        }
      }
    }));
    return maps;
  }

  // data: the .3ds file's bytes; maps: names to bytes, as load3ds takes them.
  // The bytes move to the worker rather than being copied: an ArrayBuffer
  // given here is detached afterwards (parse(buffer.slice(0)) keeps it).
  // Resolves to a THREE.Group; its userData holds the messages and figures.
  async parse(data, maps = {}) {
    return this.groupFrom(await load3ds(data, { maps, timeout: this.timeout, transfer: true, parts: true }));
  }

  // The document goes to GLTFLoader already parsed, with each buffer view in
  // a buffer of its own: GLTFLoader would otherwise copy the binary chunk out
  // of the file and each view out of that (three copies of a large model).
  async groupFrom(result) {
    const views = result.views;
    const loader = new GLTFLoader(this.manager);
    loader.register(() => ({
      name: 'viewer3ds_buffer_views',
      loadBufferView: (index) => (views[index] !== undefined ? Promise.resolve(views[index]) : null),
    }));
    const gltf = await loader.parseAsync(JSON.parse(result.json), '');
    const group = gltf.scene;
    group.userData.messages = result.messages;
    group.userData.stats = result.stats;
    return group;
  }
}
