// The worker's side of load3ds: the WebAssembly converter (createV3dsModule,
// placed before this text) runs here. Each load gets a fresh folder of the
// module's in-memory file system holding the model and its maps; JPEG maps
// are decoded with the browser's decoder first (there is no libjpeg here).
'use strict';

let modulePromise = null;
let loadCount = 0;

function converter() {
  if (modulePromise === null) modulePromise = createV3dsModule();
  return modulePromise;
}

// A map name as a path below the load's folder: backslashes as slashes, no
// empty, "." or ".." parts, no drive letter.
function safeParts(name) {
  return name.replace(/\\/g, '/').replace(/^[A-Za-z]:/, '').split('/')
    .filter((part) => part !== '' && part !== '.' && part !== '..');
}

function writeFile(FS, folder, name, data) {
  const parts = safeParts(name);
  if (parts.length === 0) return null;
  let path = folder;
  for (const part of parts.slice(0, -1)) {
    path += '/' + part;
    if (!FS.analyzePath(path).exists) FS.mkdir(path);
  }
  path += '/' + parts[parts.length - 1];
  putFile(FS, path, data);
  return path;
}

// The bytes become the file as they are (they were copied for this worker).
function putFile(FS, path, data) {
  const stream = FS.open(path, 'w');
  try {
    FS.write(stream, data, 0, data.length, 0, true);
  } finally {
    FS.close(stream);
  }
}

function removeTree(FS, path) {
  const { object } = FS.analyzePath(path);
  if (!object) return;
  if (FS.isDir(object.mode)) {
    for (const entry of FS.readdir(path)) {
      if (entry !== '.' && entry !== '..') removeTree(FS, path + '/' + entry);
    }
    FS.rmdir(path);
  } else {
    FS.unlink(path);
  }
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
  Module.HEAPU8.set(data, pointer);
  return pointer;
}

// Figures of the document: what three.js will be given.
function documentStats(glb) {
  const view = new DataView(glb.buffer, glb.byteOffset, glb.byteLength);
  const json = JSON.parse(new TextDecoder().decode(glb.subarray(20, 20 + view.getUint32(12, true))));
  let faces = 0;
  let vertices = 0;
  for (const mesh of json.meshes ?? []) {
    for (const primitive of mesh.primitives) {
      if (primitive.indices !== undefined) faces += json.accessors[primitive.indices].count / 3;
      vertices += json.accessors[primitive.attributes.POSITION].count;
    }
  }
  return {
    objects: (json.nodes ?? []).length,
    meshes: (json.meshes ?? []).length,
    materials: (json.materials ?? []).length,
    textures: (json.images ?? []).length,
    faces,
    vertices,
  };
}

async function convert({ name, model, maps }) {
  const begun = performance.now();
  const Module = await converter();
  const ready = performance.now();
  const FS = Module.FS;
  const folder = `/load${++loadCount}`;
  FS.mkdir(folder);
  const jpegs = [];
  try {
    Module._v3dsweb_clear_jpegs();
    for (const [mapName, data] of maps) {
      writeFile(FS, folder, mapName, data);
      if (isJpeg(data)) jpegs.push(data);
    }
    for (const data of jpegs) {
      const picture = await decodeJpeg(data);
      if (picture === null) continue;
      const file = copyIn(Module, data);
      const pixels = copyIn(Module, picture.pixels);
      Module._v3dsweb_add_jpeg(file, data.length, picture.width, picture.height, pixels);
      Module._free(file);
      Module._free(pixels);
    }
    const modelParts = safeParts(name);
    const modelName = modelParts.length > 0 ? modelParts[modelParts.length - 1] : 'model.3ds';
    putFile(FS, `${folder}/${modelName}`, model);
    const started = performance.now();
    const converted = Module.ccall('v3dsweb_convert', 'number', ['string', 'string'], [folder, modelName]) === 1;
    const convertMs = performance.now() - started;
    const report = JSON.parse(Module.UTF8ToString(Module._v3dsweb_report()));
    const messages = report.messages.concat(report.notes.map((text) => ({ caption: 'glTF', text })));
    const missing = report.missing.filter((missingName) => missingName !== modelName);
    if (!converted) return { error: report.error || 'the file could not be read', messages };
    const size = Module._v3dsweb_glb_size();
    const pointer = Module._v3dsweb_glb();
    const glb = Module.HEAPU8.slice(pointer, pointer + size);
    const stats = { ...documentStats(glb), convertMs, startMs: ready - begun, prepareMs: started - ready,
      finishMs: performance.now() - started - convertMs, facesLeftOut: report.facesLeftOut, normalsMended: report.normalsMended };
    return { result: { glb, messages, stats, missing } };
  } finally {
    Module._v3dsweb_clear_jpegs();
    removeTree(FS, folder);
  }
}

self.onmessage = async (event) => {
  const { id } = event.data;
  try {
    const answer = await convert(event.data);
    if (answer.result !== undefined) self.postMessage({ id, result: answer.result }, [answer.result.glb.buffer]);
    else self.postMessage({ id, error: answer.error, messages: answer.messages });
  } catch (failure) {
    // The module may be left in any state: the next load starts a new one.
    modulePromise = null;
    self.postMessage({ id, error: `the reader failed: ${failure && failure.message ? failure.message : failure}`, messages: [] });
  }
};
