// The page: .3ds files (with their maps) chosen or dropped, read by
// viewer3ds in a worker, shown with three.js, offered as .glb. Every file
// stays in this page; nothing is sent anywhere.
import * as THREE from 'three';
import { OrbitControls } from 'three/examples/jsm/controls/OrbitControls.js';
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js';

import { load3ds, readGlb } from 'viewer3ds-web';
import { frameSphere, sphereOf } from './framing.js';

const kTimeout = 120000;  // a file that takes longer is given up, and the worker with it
const kThumbWidth = 320;
const kThumbHeight = 240;

const $ = (id) => document.getElementById(id);
const canvas = $('view');
const renderer = new THREE.WebGLRenderer({ canvas, antialias: true, preserveDrawingBuffer: true });
renderer.setPixelRatio(window.devicePixelRatio || 1);
const background = new THREE.Color(0x30343b);
const scene = new THREE.Scene();
scene.background = background;
const camera = new THREE.PerspectiveCamera(45, 1, 0.1, 1000);
// Like the viewer's light 0: white, from the eye; and some ambient light.
const light = new THREE.DirectionalLight(0xffffff, 2.5);
light.position.set(0, 0, 1);
camera.add(light);
scene.add(camera);
scene.add(new THREE.AmbientLight(0xffffff, 0.5));
const controls = new OrbitControls(camera, canvas);
controls.enableDamping = false;
controls.addEventListener('change', draw);

let shown = null;      // the THREE.Group on show
let shownGlb = null;   // its .glb bytes
let shownName = '';
let files = [];        // { path, file } of what was chosen or dropped
let loadNumber = 0;

const api = { state: 'idle', error: '', messages: [], stats: null, names: [] };
window.viewer3ds = api;

function draw() { renderer.render(scene, camera); }

function resize() {
  const width = canvas.clientWidth, height = canvas.clientHeight;
  if (width === 0 || height === 0) return;
  renderer.setSize(width, height, false);
  camera.aspect = width / height;
  camera.updateProjectionMatrix();
  draw();
}
new ResizeObserver(resize).observe(canvas);

function setStatus(text) { $('status').textContent = text; }

function listItems(list, items) {
  const element = $(list);
  element.replaceChildren(...items);
}

function item(text, detail, className) {
  const li = document.createElement('li');
  li.append(text);
  if (detail) {
    const small = document.createElement('small');
    small.textContent = ` ${detail}`;
    li.append(small);
  }
  if (className) li.className = className;
  return li;
}

function showMessages(messages) {
  api.messages = messages;
  listItems('messages', messages.length === 0 ? [item('None', '', '')] : messages.map((message) =>
    item(`${message.caption}: ${message.text}`, '', /error/i.test(message.caption) ? 'error' : 'warning')));
}

function lowerExtension(path) {
  const dot = path.lastIndexOf('.');
  return dot < 0 ? '' : path.slice(dot).toLowerCase();
}

function folderOf(path) {
  const slash = path.lastIndexOf('/');
  return slash < 0 ? '' : path.slice(0, slash + 1);
}

// The maps for a model: every other file that is not a model, by its path
// from the model's folder; files elsewhere by their own name.
async function mapsFor(modelPath) {
  const folder = folderOf(modelPath);
  const maps = new Map();
  const others = files.filter(({ path }) => lowerExtension(path) !== '.3ds');
  for (const { path, file } of others) {
    const name = folder !== '' && path.startsWith(folder) ? path.slice(folder.length) : (folder === '' ? path : path.split('/').pop());
    if (!maps.has(name)) maps.set(name, new Uint8Array(await file.arrayBuffer()));
  }
  return maps;
}

// A map the file names but the files given hold only elsewhere (files
// chosen one by one lose their folders): the given file of that name, in
// any letter case, when just one has it.
function byBaseName(missing, maps) {
  const extra = new Map();
  for (const name of missing) {
    const base = name.replace(/\\/g, '/').split('/').pop().toLowerCase();
    const found = [...maps.keys()].filter((key) => key.split('/').pop().toLowerCase() === base);
    if (found.length === 1) extra.set(name, maps.get(found[0]));
  }
  return extra;
}

async function readModel(entry) {
  const bytes = new Uint8Array(await entry.file.arrayBuffer());
  const maps = await mapsFor(entry.path);
  // The bytes move to the worker and come back with the result.
  const options = { maps, name: entry.path.split('/').pop(), timeout: kTimeout, transfer: true };
  let result = await load3ds(bytes, options);
  const extra = byBaseName(result.missing, maps);
  if (extra.size > 0) result = await load3ds(result.model, { ...options, maps: new Map([...maps, ...extra]) });
  // The .glb fills a buffer of its own, which GLTFLoader only reads.
  const gltf = await new GLTFLoader().parseAsync(result.glb.buffer, '');
  // A file with nothing to draw gives a document without a scene.
  const group = gltf.scene ?? new THREE.Group();
  if (result.stats.faces === 0) {
    result.messages.push({ caption: 'Warning', text: `${entry.path} holds nothing to draw` });
  }
  return { result, group };
}

function dispose(group) {
  group.traverse((object) => {
    if (!object.isMesh) return;
    object.geometry.dispose();
    for (const material of [].concat(object.material)) {
      material.map?.dispose();
      material.dispose();
    }
  });
}

function fillLists(glb) {
  const { json } = readGlb(glb);
  // One line an object: the document's meshes (a mesh drawn by several
  // nodes of the author's tree, or none, is still one object of the file).
  const objects = (json.meshes ?? []).map((mesh) => {
    let faces = 0;
    for (const primitive of mesh.primitives ?? []) {
      const accessor = json.accessors?.[primitive.indices ?? primitive.attributes?.POSITION];
      faces += Math.floor((accessor?.count ?? 0) / 3);
    }
    return item(mesh.name || '(no name)', `${faces} faces`);
  });
  listItems('objects', objects.length ? objects : [item('None', '', '')]);
  const materials = (json.materials ?? []).map((material) => {
    const li = item(material.name || '(no name)', material.pbrMetallicRoughness?.baseColorTexture ? 'textured' : '');
    const swatch = document.createElement('span');
    swatch.className = 'swatch';
    const [r, g, b] = material.pbrMetallicRoughness?.baseColorFactor ?? [1, 1, 1];
    swatch.style.background = `rgb(${Math.round(r * 255)}, ${Math.round(g * 255)}, ${Math.round(b * 255)})`;
    li.prepend(swatch);
    return li;
  });
  listItems('materials', materials.length ? materials : [item('None', '', '')]);
}

function frame(group, azimuth = 35, elevation = 25) {
  const sphere = sphereOf(group);
  const view = frameSphere(sphere, canvas.clientWidth || 1, canvas.clientHeight || 1, azimuth, elevation);
  camera.position.fromArray(view.eye);
  camera.near = view.near;
  camera.far = view.far;
  camera.up.set(0, 1, 0);
  controls.target.fromArray(view.center);
  // Zooming and orbiting keep the whole model between the planes.
  camera.far = Math.max(view.far, sphere.radius * 400);
  camera.near = Math.max(view.near * 0.01, camera.far * 1e-6);
  camera.updateProjectionMatrix();
  controls.update();
}

async function showModel(entry) {
  const number = ++loadNumber;
  api.state = 'loading';
  api.error = '';
  setStatus(`Reading ${entry.path}…`);
  $('download').disabled = true;
  try {
    const { result, group } = await readModel(entry);
    if (number !== loadNumber) { dispose(group); return; }
    if (shown) { scene.remove(shown); dispose(shown); }
    shown = group;
    shownGlb = result.glb;
    shownName = entry.path.split('/').pop().replace(/\.3ds$/i, '');
    scene.add(group);
    $('grid').hidden = true;
    resize();
    frame(group);
    draw();
    fillLists(result.glb);
    showMessages(result.messages);
    const s = result.stats;
    api.stats = s;
    $('figures').textContent = `${s.objects} objects, ${s.faces} faces, ${s.vertices} vertices, ${s.materials} materials, ` +
      `${s.textures} pictures; read in ${Math.round(s.convertMs)} ms`;
    $('download').disabled = false;
    setStatus(entry.path);
    api.state = 'shown';
  } catch (error) {
    if (number !== loadNumber) return;
    api.state = 'error';
    api.error = error.message;
    setStatus(`${entry.path}: ${error.message}`);
    showMessages([...(error.messages ?? []), { caption: 'Error', text: `${entry.path}: ${error.message}` }]);
  }
}

// One small picture of each model, one model at a time.
async function showGrid(models) {
  const number = ++loadNumber;
  api.state = 'grid';
  const grid = $('grid');
  grid.hidden = false;
  $('back').hidden = false;
  const thumbs = models.map((entry) => {
    const figure = document.createElement('figure');
    const placeholder = document.createElement('div');
    placeholder.className = 'placeholder';
    const caption = document.createElement('figcaption');
    caption.textContent = entry.path;
    figure.append(placeholder, caption);
    figure.addEventListener('click', () => showModel(entry));
    return { entry, figure, placeholder };
  });
  grid.replaceChildren(...thumbs.map(({ figure }) => figure));
  // Until one is picked, nothing is on show.
  listItems('objects', []);
  listItems('materials', []);
  showMessages([]);
  $('figures').textContent = '';
  $('download').disabled = true;
  setStatus(`${models.length} models: pick one`);
  const thumbRenderer = new THREE.WebGLRenderer({ antialias: true, preserveDrawingBuffer: true });
  thumbRenderer.setSize(kThumbWidth, kThumbHeight, false);
  const thumbScene = new THREE.Scene();
  thumbScene.background = background;
  const thumbCamera = new THREE.PerspectiveCamera(45, kThumbWidth / kThumbHeight, 0.1, 1000);
  const thumbLight = new THREE.DirectionalLight(0xffffff, 2.5);
  thumbLight.position.set(0, 0, 1);
  thumbCamera.add(thumbLight);
  thumbScene.add(thumbCamera, new THREE.AmbientLight(0xffffff, 0.5));
  let done = 0;
  for (const thumb of thumbs) {
    if (number !== loadNumber) break;
    try {
      const { group } = await readModel(thumb.entry);
      const view = frameSphere(sphereOf(group), kThumbWidth, kThumbHeight, 35, 25);
      thumbCamera.position.fromArray(view.eye);
      thumbCamera.near = view.near;
      thumbCamera.far = view.far;
      thumbCamera.lookAt(...view.center);
      thumbCamera.updateProjectionMatrix();
      thumbScene.add(group);
      thumbRenderer.render(thumbScene, thumbCamera);
      thumbScene.remove(group);
      dispose(group);
      const blob = await new Promise((resolve) => thumbRenderer.domElement.toBlob(resolve, 'image/png'));
      const img = document.createElement('img');
      img.alt = thumb.entry.path;
      img.src = URL.createObjectURL(blob);
      thumb.placeholder.replaceWith(img);
    } catch (error) {
      thumb.placeholder.textContent = error.message;
    }
    ++done;
    if (number === loadNumber) setStatus(`${models.length} models: pick one (${done} drawn)`);
  }
  thumbRenderer.dispose();
  if (number === loadNumber) api.state = 'grid-done';
}

function take(list) {
  files = list.map(({ path, file }) => ({ path: path.replace(/^\/+/, ''), file }));
  const models = files.filter(({ path }) => lowerExtension(path) === '.3ds');
  api.names = files.map(({ path }) => path);
  if (models.length === 0) {
    setStatus('No .3ds file among the files given.');
    api.state = 'error';
    api.error = 'no .3ds file';
    showMessages([{ caption: 'Error', text: 'No .3ds file among the files given.' }]);
    return;
  }
  $('back').hidden = models.length < 2;
  if (models.length === 1) showModel(models[0]);
  else showGrid(models);
}

function fromInput(input) {
  take([...input.files].map((file) => ({ path: file.webkitRelativePath || file.name, file })));
  input.value = '';
}

$('files').addEventListener('change', (event) => fromInput(event.target));
$('folder').addEventListener('change', (event) => fromInput(event.target));
$('back').addEventListener('click', () => {
  const models = files.filter(({ path }) => lowerExtension(path) === '.3ds');
  if (models.length > 1) showGrid(models);
});

$('download').addEventListener('click', () => {
  if (!shownGlb) return;
  const url = URL.createObjectURL(new Blob([shownGlb], { type: 'model/gltf-binary' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = `${shownName || 'model'}.glb`;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
});

// Dropped files and folders, folders read through their entries.
function readEntry(entry, list) {
  return new Promise((resolve) => {
    if (entry.isFile) {
      entry.file((file) => { list.push({ path: entry.fullPath, file }); resolve(); }, () => resolve());
      return;
    }
    const reader = entry.createReader();
    const entries = [];
    const next = () => reader.readEntries(async (batch) => {
      if (batch.length === 0) {
        for (const child of entries) await readEntry(child, list);
        resolve();
        return;
      }
      entries.push(...batch);
      next();
    }, () => resolve());
    next();
  });
}

document.addEventListener('dragover', (event) => {
  event.preventDefault();
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
document.addEventListener('drop', async (event) => {
  event.preventDefault();
  document.body.classList.remove('dragging');
  const entries = [...event.dataTransfer.items].map((entry) => entry.webkitGetAsEntry?.()).filter(Boolean);
  const list = [];
  if (entries.length > 0) for (const entry of entries) await readEntry(entry, list);
  else for (const file of event.dataTransfer.files) list.push({ path: file.name, file });
  take(list);
});

// For scripts and tests: pictures of the model on show under a given camera
// ({ width, height, fovy, near, far, eye, center, up }, as gluPerspective
// and gluLookAt take them), shaded or as a white silhouette on black.
const white = new THREE.MeshBasicMaterial({ color: 0xffffff, side: THREE.DoubleSide });
function meshes() {
  const list = [];
  shown?.traverse((object) => { if (object.isMesh) list.push(object); });
  return list;
}
function pixelsOf(target) {
  const gl = target.getContext();
  const data = new Uint8Array(gl.drawingBufferWidth * gl.drawingBufferHeight * 4);
  gl.readPixels(0, 0, gl.drawingBufferWidth, gl.drawingBufferHeight, gl.RGBA, gl.UNSIGNED_BYTE, data);
  return data;
}
function withCamera(view, work) {
  const target = new THREE.WebGLRenderer({ antialias: false, preserveDrawingBuffer: true });
  target.setPixelRatio(1);
  target.setSize(view.width, view.height, false);
  const probe = new THREE.PerspectiveCamera(view.fovy, view.width / view.height, view.near, view.far);
  probe.position.fromArray(view.eye);
  probe.up.fromArray(view.up);
  probe.lookAt(...view.center);
  const probeLight = new THREE.DirectionalLight(0xffffff, 2.5);
  probeLight.position.set(0, 0, 1);
  probe.add(probeLight);
  const probeScene = new THREE.Scene();
  probeScene.background = new THREE.Color(0x000000);
  probeScene.add(probe, new THREE.AmbientLight(0xffffff, 0.5));
  const parent = shown.parent;
  probeScene.add(shown);
  try {
    return work(() => target.render(probeScene, probe), target);
  } finally {
    parent.add(shown);
    target.dispose();
    draw();
  }
}
api.picture = (view, mode) => withCamera(view, (render, target) => {
  const list = meshes();
  const kept = list.map((mesh) => mesh.material);
  if (mode === 'silhouette') list.forEach((mesh) => { mesh.material = white; });
  render();
  list.forEach((mesh, i) => { mesh.material = kept[i]; });
  return target.domElement.toDataURL('image/png');
});
// For every textured mesh drawn alone: pixels it covers, how many change
// when its map is taken away, and how many colours it shows.
api.mapCheck = (view) => withCamera(view, (render, target) => {
  const list = meshes();
  const results = [];
  for (const mesh of list) {
    if (!mesh.material.map) continue;
    const visible = list.map((other) => other.visible);
    list.forEach((other) => { other.visible = other === mesh; });
    const kept = mesh.material;
    mesh.material = white; render(); const cover = pixelsOf(target);
    mesh.material = kept; render(); const withMap = pixelsOf(target);
    const map = kept.map; kept.map = null; kept.needsUpdate = true; render(); const withoutMap = pixelsOf(target);
    kept.map = map; kept.needsUpdate = true;
    list.forEach((other, i) => { other.visible = visible[i]; });
    let covered = 0, changed = 0;
    const colours = new Set();
    for (let i = 0; i < cover.length; i += 4) {
      if (cover[i] === 0) continue;
      ++covered;
      const d = Math.abs(withMap[i] - withoutMap[i]) + Math.abs(withMap[i + 1] - withoutMap[i + 1]) +
        Math.abs(withMap[i + 2] - withoutMap[i + 2]);
      if (d > 12) ++changed;
      colours.add((withMap[i] >> 3) << 10 | (withMap[i + 1] >> 3) << 5 | (withMap[i + 2] >> 3));
    }
    results.push({ mesh: mesh.name, material: kept.name, covered, changed, colours: colours.size });
  }
  return results;
});
api.frame = (azimuth, elevation) => { if (shown) { frame(shown, azimuth, elevation); draw(); } };

showMessages([]);
resize();
