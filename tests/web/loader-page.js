// The loader comparison's page: the same file read by ThreeDSLoader (ours),
// by three.js's GLTFLoader from the native convert3ds's .glb (the library's
// answer) and by three.js's TDSLoader, each summed up alike.
import * as THREE from 'three';
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js';
import { TDSLoader } from 'three/examples/jsm/loaders/TDSLoader.js';
import { ThreeDSLoader } from 'viewer3ds-web';

// Per material name: faces, and where they are (each face's centre's
// distance from the origin, which no turn of the axes changes); and the angles (degrees, rounded) between each
// corner's normal and its face's own normal, as a sorted list: what the
// smoothing made of the faces, in any frame of reference.
function summary(group) {
  group.updateMatrixWorld(true);
  const faces = {};
  const where = {};
  const angles = [];
  const maps = {};  // material name: its map's size
  const a = new THREE.Vector3(), b = new THREE.Vector3(), c = new THREE.Vector3(), n = new THREE.Vector3();
  const face = new THREE.Vector3();
  group.traverse((mesh) => {
    if (!mesh.isMesh) return;
    const geometry = mesh.geometry;
    const position = geometry.attributes.position, normal = geometry.attributes.normal;
    const index = geometry.index;
    const corner = (i) => (index ? index.getX(i) : i);
    const count = index ? index.count : position.count;
    const materials = [].concat(mesh.material);
    const groups = geometry.groups.length > 0 ? geometry.groups : [{ start: 0, count, materialIndex: 0 }];
    for (const range of groups) {
      const material = materials[range.materialIndex ?? 0];
      const key = material?.name || '(none)';
      if (material?.map?.image) maps[key] = `${material.map.image.width}x${material.map.image.height}`;
      const end = Math.min(range.start + range.count, count);
      faces[key] = (faces[key] ?? 0) + Math.floor((end - range.start) / 3);
      where[key] ??= [];
      for (let i = range.start; i + 2 < end; i += 3) {
        a.fromBufferAttribute(position, corner(i));
        b.fromBufferAttribute(position, corner(i + 1));
        c.fromBufferAttribute(position, corner(i + 2));
        const centre = new THREE.Vector3().add(a).add(b).add(c).divideScalar(3).applyMatrix4(mesh.matrixWorld);
        where[key].push(Math.round(centre.length() * 100));
        if (!normal) continue;
        // Normals and the face's own normal in the mesh's frame.
        face.subVectors(c, b).cross(new THREE.Vector3().subVectors(a, b)).normalize();
        if (face.lengthSq() === 0) continue;
        for (let k = 0; k < 3; ++k) {
          n.fromBufferAttribute(normal, corner(i + k)).normalize();
          angles.push(Math.round(THREE.MathUtils.radToDeg(Math.acos(Math.min(1, Math.abs(n.dot(face)))))));
        }
      }
    }
  });
  angles.sort((x, y) => x - y);
  for (const list of Object.values(where)) list.sort((x, y) => x - y);
  return { faces, where, angles, maps };
}

window.ThreeDSLoaderForBench = ThreeDSLoader;

window.compare = async (modelUrl, glbUrl) => {
  const result = {};
  try {
    result.ours = summary(await new ThreeDSLoader().loadAsync(modelUrl));
  } catch (error) { result.ours = { error: String(error) }; }
  try {
    result.library = summary((await new GLTFLoader().loadAsync(glbUrl)).scene);
  } catch (error) { result.library = { error: String(error) }; }
  try {
    const loader = new TDSLoader();
    loader.setResourcePath(modelUrl.slice(0, modelUrl.lastIndexOf('/') + 1));
    result.tds = summary(await loader.loadAsync(modelUrl));
  } catch (error) { result.tds = { error: String(error) }; }
  return result;
};

// Timing for the benchmark: bytes to a drawable scene (geometry on the GPU
// after one frame), ours and TDSLoader's parse.
window.timeLoad = async (modelUrl, which) => {
  const bytes = await (await fetch(modelUrl)).arrayBuffer();
  const renderer = new THREE.WebGLRenderer();
  renderer.setSize(64, 64);
  const scene = new THREE.Scene();
  const camera = new THREE.PerspectiveCamera(45, 1, 0.1, 1e6);
  const started = performance.now();
  const group = which === 'ours' ? await new ThreeDSLoader().parse(bytes) : new TDSLoader().parse(bytes, '');
  scene.add(group);
  renderer.render(scene, camera);
  renderer.getContext().finish();
  const ms = performance.now() - started;
  renderer.dispose();
  return ms;
};

// For the benchmark: where ThreeDSLoader's time goes.
window.timeParts = async (modelUrl) => {
  const { load3ds } = await import('viewer3ds-web');
  const bytes = await (await fetch(modelUrl)).arrayBuffer();
  const t0 = performance.now();
  const result = await load3ds(bytes, { transfer: true, parts: true });
  const t1 = performance.now();
  const group = await new ThreeDSLoader().groupFrom(result);
  const t2 = performance.now();
  const renderer = new THREE.WebGLRenderer();
  renderer.setSize(64, 64);
  const scene = new THREE.Scene();
  scene.add(group);
  renderer.render(scene, new THREE.PerspectiveCamera(45, 1, 0.1, 1e6));
  renderer.getContext().finish();
  const t3 = performance.now();
  renderer.dispose();
  return { load3ds: t1 - t0, worker: result.stats, gltfLoader: t2 - t1, firstFrame: t3 - t2 };
};
