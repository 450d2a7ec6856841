// A few 3DS chunks written from JavaScript, for the browser tests' fixtures.
export function chunk(id, ...parts) {
  const body = Buffer.concat(parts.map((part) => (Buffer.isBuffer(part) ? part : Buffer.from(part))));
  const head = Buffer.alloc(6);
  head.writeUInt16LE(id, 0);
  head.writeUInt32LE(body.length + 6, 2);
  return Buffer.concat([head, body]);
}
const u16 = (...values) => { const b = Buffer.alloc(values.length * 2); values.forEach((v, i) => b.writeUInt16LE(v, i * 2)); return b; };
const u32 = (v) => { const b = Buffer.alloc(4); b.writeUInt32LE(v >>> 0); return b; };
const f32 = (...values) => { const b = Buffer.alloc(values.length * 4); values.forEach((v, i) => b.writeFloatLE(v, i * 4)); return b; };
const name = (text) => Buffer.from(`${text}\0`, 'latin1');
const rgb = (r, g, b) => chunk(0x0011, Buffer.from([r, g, b]));

export function material(materialName, [r, g, b]) {
  return chunk(0xafff, chunk(0xa000, name(materialName)), chunk(0xa010, rgb(r, g, b)), chunk(0xa020, rgb(r, g, b)),
    chunk(0xa030, rgb(255, 255, 255)));
}

// An object: vertices [x, y, z, ...], faces [[a, b, c], ...], the material of
// each face (names, in any order), smoothing groups of each face (bit masks).
export function object(objectName, vertices, faces, faceMaterials, smoothing) {
  const vertexList = chunk(0x4110, u16(vertices.length / 3), f32(...vertices));
  const groups = [...new Set(faceMaterials)].map((m) => {
    const indices = faceMaterials.flatMap((each, i) => (each === m ? [i] : []));
    return chunk(0x4130, name(m), u16(indices.length, ...indices));
  });
  const faceList = chunk(0x4120, u16(faces.length), u16(...faces.flatMap((f) => [...f, 7])), ...groups,
    chunk(0x4150, Buffer.concat(smoothing.map(u32))));
  return chunk(0x4000, name(objectName), chunk(0x4100, vertexList, faceList));
}

export function model(...editorChunks) {
  return chunk(0x4d4d, chunk(0x0002, u32(3)), chunk(0x3d3d, chunk(0x3d3e, u32(3)), ...editorChunks));
}

// The material-kinds fixture: a cylinder-like band of 16 faces whose faces
// take three materials in no order (not sorted, as TDSLoader assumes), with
// two smoothing groups and flat faces, and a cube smoothed all round.
export function materialKinds() {
  const band = [], bandFaces = [], bandMaterials = [], bandSmoothing = [];
  const sides = 8;
  for (let i = 0; i < sides; ++i) {
    const a = (i / sides) * Math.PI * 2;
    band.push(Math.cos(a), Math.sin(a), 0, Math.cos(a), Math.sin(a), 1);
  }
  const kinds = ['RED', 'GREEN', 'BLUE'];
  for (let i = 0; i < sides; ++i) {
    const j = (i + 1) % sides;
    bandFaces.push([2 * i, 2 * j, 2 * j + 1], [2 * i, 2 * j + 1, 2 * i + 1]);
    bandMaterials.push(kinds[(i * 5) % 3], kinds[(i * 7 + 1) % 3]);
    const group = i < 3 ? 1 : i < 6 ? 2 : 0;  // smooth, smooth apart, flat
    bandSmoothing.push(group, group);
  }
  const cube = [0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1].map((v, i) => v + (i % 3 === 0 ? 3 : 0));
  const cubeFaces = [[0, 2, 1], [0, 3, 2], [4, 5, 6], [4, 6, 7], [0, 1, 5], [0, 5, 4], [1, 2, 6], [1, 6, 5], [2, 3, 7],
    [2, 7, 6], [3, 0, 4], [3, 4, 7]];
  return model(material('RED', [220, 40, 40]), material('GREEN', [40, 200, 60]), material('BLUE', [40, 60, 220]),
    object('Band', band, bandFaces, bandMaterials, bandSmoothing),
    object('Cube', cube, cubeFaces, cubeFaces.map((_, i) => (i % 2 ? 'RED' : 'BLUE')), cubeFaces.map(() => 1)));
}
