// In the browser: loads /model.glb with three.js's GLTFLoader and offers the
// test three pictures of it under the camera it is given (window.view*).
import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';

let renderer, scene, camera, meshes = [], mixer = null, clipEnd = 0;

// Camera = { width, height, fovy, near, far, eye: [x, y, z], center: [...], up: [...] },
// as gluPerspective and gluLookAt take them.
window.viewLoad = async (Camera) => {
  renderer = new THREE.WebGLRenderer({ antialias: false, preserveDrawingBuffer: true });
  renderer.setPixelRatio(1);
  renderer.setSize(Camera.width, Camera.height);
  renderer.setClearColor(0x000000, 1);
  document.body.appendChild(renderer.domElement);
  camera = new THREE.PerspectiveCamera(Camera.fovy, Camera.width / Camera.height, Camera.near, Camera.far);
  camera.position.set(...Camera.eye);
  camera.up.set(...Camera.up);
  camera.lookAt(new THREE.Vector3(...Camera.center));
  scene = new THREE.Scene();
  // Like OpenGL's light 0: white, shining along the view direction.
  const light = new THREE.DirectionalLight(0xffffff, 2.5);
  light.position.set(0, 0, 1);
  camera.add(light);
  scene.add(camera);
  scene.add(new THREE.AmbientLight(0xffffff, 0.5));
  const gltf = await new GLTFLoader().loadAsync('/model.glb');
  scene.add(gltf.scene);
  gltf.scene.traverse((object) => { if (object.isMesh) meshes.push(object); });
  // The file's animation, held at any time asked for (its end included).
  if (gltf.animations.length > 0) {
    mixer = new THREE.AnimationMixer(gltf.scene);
    for (const clip of gltf.animations) {
      const action = mixer.clipAction(clip);
      action.setLoop(THREE.LoopOnce);
      action.clampWhenFinished = true;
      action.play();
      clipEnd = Math.max(clipEnd, clip.duration);
    }
    mixer.setTime(0);
  }
  return meshes.length;
};

function draw() { renderer.render(scene, camera); }

function pixels() {
  const gl = renderer.getContext();
  const width = gl.drawingBufferWidth, height = gl.drawingBufferHeight;
  const data = new Uint8Array(width * height * 4);
  gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, data);
  return data;
}

const white = new THREE.MeshBasicMaterial({ color: 0xffffff, side: THREE.DoubleSide });

// 'shaded': the materials as converted; 'silhouette': every mesh plain white.
window.viewDraw = (Mode) => {
  const kept = meshes.map((mesh) => mesh.material);
  if (Mode === 'silhouette') meshes.forEach((mesh) => { mesh.material = white; });
  draw();
  meshes.forEach((mesh, i) => { mesh.material = kept[i]; });
  return renderer.domElement.toDataURL('image/png');
};

// For every textured mesh: drawn alone, how many pixels it covers, how many
// of them change when its map is taken away, and how many colours it shows.
window.viewMapCheck = () => {
  const results = [];
  for (const mesh of meshes) {
    if (!mesh.material.map) continue;
    const shown = meshes.map((other) => other.visible);
    meshes.forEach((other) => { other.visible = other === mesh; });
    const kept = mesh.material;
    mesh.material = white; draw(); const cover = pixels();
    mesh.material = kept; draw(); const withMap = pixels();
    const map = kept.map; kept.map = null; kept.needsUpdate = true; draw(); const withoutMap = pixels();
    kept.map = map; kept.needsUpdate = true;
    meshes.forEach((other, i) => { other.visible = shown[i]; });
    let covered = 0, changed = 0;
    const colours = new Set();
    for (let i = 0; i < cover.length; i += 4) {
      if (cover[i] === 0) continue;
      ++covered;
      const d = Math.abs(withMap[i] - withoutMap[i]) + Math.abs(withMap[i + 1] - withoutMap[i + 1]) + Math.abs(withMap[i + 2] - withoutMap[i + 2]);
      if (d > 12) ++changed;
      colours.add((withMap[i] >> 3) << 10 | (withMap[i + 1] >> 3) << 5 | (withMap[i + 2] >> 3));
    }
    results.push({ mesh: mesh.name, material: kept.name, covered, changed, colours: colours.size });
  }
  draw();
  return results;
};

// Poses the animation at Seconds (nothing without one); its clips' length.
window.viewAt = (Seconds) => {
  if (mixer !== null) mixer.setTime(Math.min(Seconds, clipEnd));
  return clipEnd;
};
