// The worker's side of load3ds: the WebAssembly reader (createV3dsModule,
// placed before this text) runs here, started once and kept for every load.
// The model and its maps are handed to it in its memory, read by the
// library's memory load (names inside the file reach only the maps given)
// and written as a .glb; JPEG maps are decoded with the browser's decoder
// first (there is no libjpeg here).
'use strict';

let modulePromise = null;

function converter() {
  if (modulePromise === null) modulePromise = createV3dsModule();
  return modulePromise;
}

function isJpeg(data) {
  return data.length >= 3 && data[0] === 0xff && data[1] === 0xd8 && data[2] === 0xff;
}

// Pictures larger than this many pixels are left to the reader, which refuses them.
const kMostJpegPixels = 64 * 1024 * 1024;

async function decodeJpeg(data) {
  try {
    const bitmap = await createImageBitmap(new Blob([data], { type: 'image/jpeg' }),
      { premultiplyAlpha: 'none', colorSpaceConversion: 'none', imageOrientation: 'none' });
    if (bitmap.width * bitmap.height > kMostJpegPixels) return null;
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    const pixels = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    return { width: bitmap.width, height: bitmap.height, pixels };
  } catch {
    return null;  // the reader then says it could not load the map
  }
}

function copyIn(Module, data) {
  const pointer = Module._malloc(Math.max(data.length, 1));
  if (pointer === 0) throw new Error('the model does not fit in the memory the page may take');
  Module.HEAPU8.set(data, pointer);
  return pointer;
}

function copyString(Module, text) {
  const size = Module.lengthBytesUTF8(text) + 1;
  const pointer = Module._malloc(size);
  if (pointer === 0) throw new Error('the model does not fit in the memory the page may take');
  Module.stringToUTF8(text, pointer, size);
  return pointer;
}

// Figures of the document: what three.js will be given.
function documentStats(json) {
  let faces = 0;
  let vertices = 0;
  for (const mesh of json.meshes ?? []) {
    for (const primitive of mesh.primitives) {
      if (primitive.indices !== undefined) faces += json.accessors[primitive.indices].count / 3;
      vertices += json.accessors[primitive.attributes.POSITION].count;
    }
  }
  return {
    // The file's objects are the document's meshes (one each, shared by the
    // nodes that draw it); the nodes add the author's tree, cameras, lights.
    objects: (json.meshes ?? []).length,
    meshes: (json.meshes ?? []).length,
    nodes: (json.nodes ?? []).length,
    materials: (json.materials ?? []).length,
    textures: (json.images ?? []).length,
    faces,
    vertices,
  };
}

// The .glb in the module's memory, taken out in one copy: whole, or (parts)
// as its JSON text and one buffer a buffer view, which three.js's GLTFLoader
// takes as they are instead of cutting them out of the file once more.
function takeDocument(Module, parts) {
  const size = Module._v3dsweb_glb_size();
  const pointer = Module._v3dsweb_glb();
  const view = new DataView(Module.HEAPU8.buffer, pointer, size);
  const jsonLength = view.getUint32(12, true);
  const jsonText = new TextDecoder().decode(Module.HEAPU8.subarray(pointer + 20, pointer + 20 + jsonLength));
  const json = JSON.parse(jsonText);
  if (!parts) return { json, out: { glb: Module.HEAPU8.slice(pointer, pointer + size) } };
  const bin = pointer + 20 + jsonLength + 8;
  const views = (json.bufferViews ?? []).map(({ byteOffset = 0, byteLength }) =>
    Module.HEAPU8.slice(bin + byteOffset, bin + byteOffset + byteLength).buffer);
  return { json, out: { json: jsonText, views } };
}

async function convert({ name, model, maps, parts }) {
  const begun = performance.now();
  const Module = await converter();
  const ready = performance.now();
  const held = [];  // what this load put in the module's memory
  const hold = (pointer) => { held.push(pointer); return pointer; };
  try {
    Module._v3dsweb_clear_jpegs();
    Module._v3dsweb_clear_maps();
    for (const [mapName, data] of maps) {
      Module._v3dsweb_add_map(hold(copyString(Module, mapName)), hold(copyIn(Module, data)), data.length);
      if (!isJpeg(data)) continue;
      const picture = await decodeJpeg(data);
      if (picture === null) continue;
      const file = hold(copyIn(Module, data));
      const pixels = hold(copyIn(Module, picture.pixels));
      Module._v3dsweb_add_jpeg(file, data.length, picture.width, picture.height, pixels);
    }
    const modelParts = name.replace(/\\/g, '/').split('/').filter((part) => part !== '');
    const modelName = modelParts.length > 0 ? modelParts[modelParts.length - 1] : 'model.3ds';
    const modelPointer = hold(copyIn(Module, model));
    const namePointer = hold(copyString(Module, modelName));
    const started = performance.now();
    const converted = Module._v3dsweb_convert(modelPointer, model.length, namePointer) === 1;
    const convertMs = performance.now() - started;
    const report = JSON.parse(Module.UTF8ToString(Module._v3dsweb_report()));
    const messages = report.messages.map(({ caption, text }) => ({ caption, text }));
    if (!converted) return { error: report.error || 'the file could not be read', messages };
    const { json, out } = takeDocument(Module, parts);
    Module._v3dsweb_release();
    const stats = { ...documentStats(json), convertMs, loadMs: report.loadMs, gltfMs: report.gltfMs,
      startMs: ready - begun, prepareMs: started - ready, finishMs: performance.now() - started - convertMs,
      facesLeftOut: report.facesLeftOut, normalsMended: report.normalsMended };
    return { result: { ...out, messages, stats, missing: report.missing } };
  } finally {
    Module._v3dsweb_clear_jpegs();
    Module._v3dsweb_clear_maps();
    for (const pointer of held) Module._free(pointer);
  }
}

// What goes back is moved, not copied: the document, and the model's own
// bytes (their copy is in the module's memory now), which the caller may
// need again for a second load with the maps it learnt of.
self.onmessage = async (event) => {
  const { id, model } = event.data;
  try {
    const answer = await convert(event.data);
    if (answer.result !== undefined) {
      const { result } = answer;
      result.model = model;
      const moved = [model.buffer, ...(result.glb ? [result.glb.buffer] : result.views)];
      self.postMessage({ id, result }, moved);
    } else {
      self.postMessage({ id, error: answer.error, messages: answer.messages });
    }
  } catch (failure) {
    // The module may be left in any state: the next load starts a new one.
    modulePromise = null;
    self.postMessage({ id, error: `the reader failed: ${failure && failure.message ? failure.message : failure}`, messages: [] });
  }
};
