// The framing of the desktop tools (render3ds --fit, the explorer): the
// model's bounding sphere (centre of the bounding box, radius to the
// farthest vertex) fitted into the picture with a small margin, with the
// same near and far planes.
import { Box3, Vector3 } from 'three';

const kFieldOfView = 45;  // vertical, degrees
const kFitMargin = 1.08;  // the sphere fills this much less than the view
const radians = (degrees) => degrees * Math.PI / 180;

export function sphereOf(group) {
  group.updateMatrixWorld(true);
  const box = new Box3();
  const point = new Vector3();
  const points = [];
  group.traverse((object) => {
    if (!object.isMesh) return;
    const position = object.geometry.attributes.position;
    for (let i = 0; i < position.count; ++i) {
      point.fromBufferAttribute(position, i).applyMatrix4(object.matrixWorld);
      if (!Number.isFinite(point.x + point.y + point.z)) continue;
      box.expandByPoint(point);
      points.push(point.x, point.y, point.z);
    }
  });
  if (points.length === 0) return { centre: [0, 0, 0], radius: 0, empty: true };
  const centre = box.getCenter(new Vector3());
  let radius2 = 0;
  for (let i = 0; i < points.length; i += 3) {
    const dx = points[i] - centre.x, dy = points[i + 1] - centre.y, dz = points[i + 2] - centre.z;
    radius2 = Math.max(radius2, dx * dx + dy * dy + dz * dz);
  }
  return { centre: centre.toArray(), radius: Math.sqrt(radius2), empty: false };
}

// { eye, center, near, far, fovy } for a width x height picture seen from
// azimuth (degrees about Y, 0 from +Z) and elevation (degrees above level).
export function frameSphere(sphere, width, height, azimuth, elevation) {
  elevation = Math.min(89, Math.max(-89, elevation));
  let radius = sphere.radius;
  const centre = sphere.empty ? [0, 0, 0] : sphere.centre;
  if (!(radius > 0)) radius = Math.max(1, Math.max(...centre.map(Math.abs)) * 1e-3);
  const aspect = width > 0 && height > 0 ? width / height : 1;
  const halfHeight = radians(kFieldOfView / 2);
  const halfWidth = Math.atan(Math.tan(halfHeight) * aspect);
  const distance = radius * kFitMargin / Math.sin(Math.min(halfHeight, halfWidth));
  const a = radians(azimuth), e = radians(elevation);
  const direction = [Math.sin(a) * Math.cos(e), Math.sin(e), Math.cos(a) * Math.cos(e)];
  const eye = centre.map((c, i) => c + direction[i] * distance);
  // The eye's distance to the sphere's centre is the view's distance here.
  const r = radius * 1.05;
  const near = Math.max(distance - r, distance * 0.01, r * 1e-4, 1e-6);
  const far = Math.max(distance + r, near * 2);
  return { eye, center: centre, near, far, fovy: kFieldOfView };
}
