// viewer3ds in the browser: .3ds files read by the same library as the
// desktop tools, compiled to WebAssembly and run in a Web Worker.
export { load3ds, stopLoads } from './load3ds.js';
export { ThreeDSLoader } from './ThreeDSLoader.js';
export { readGlb } from './glb.js';
