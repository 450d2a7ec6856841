// node web/build.mjs WASM_JS OUT: the JavaScript package (OUT/package, with
// the WebAssembly module and the worker in one text) and the static page
// (OUT/site: index.html, page.js with three.js bundled in, page.css).
import { build } from 'esbuild';
import { copyFile, mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const [wasmJs, out] = process.argv.slice(2);
if (!out) {
  console.error('usage: node web/build.mjs BUILD/v3dsweb.js OUT');
  process.exit(2);
}
const packageOut = path.resolve(out, 'package');
const siteOut = path.resolve(out, 'site');
await mkdir(packageOut, { recursive: true });
await mkdir(siteOut, { recursive: true });

// The package: its sources, and the worker's text (the module, then the
// worker's own code) as a string that load3ds turns into a Blob worker.
for (const file of ['package.json', 'index.js', 'load3ds.js', 'ThreeDSLoader.js', 'glb.js']) {
  await copyFile(path.join(here, 'package', file), path.join(packageOut, file));
}
const workerText = `${await readFile(wasmJs, 'utf8')}\n${await readFile(path.join(here, 'package', 'worker.js'), 'utf8')}`;
await writeFile(path.join(packageOut, 'worker-source.js'),
  `// Made by web/build.mjs: the worker of load3ds, with the WebAssembly module inside.\nexport default ${JSON.stringify(workerText)};\n`);

// The page: one classic script (a page opened from disk may not load
// modules), three.js and the package bundled in.
await build({
  entryPoints: [path.join(here, 'site', 'page.js')],
  bundle: true,
  format: 'iife',
  minify: true,
  target: 'es2020',
  outfile: path.join(siteOut, 'page.js'),
  alias: { 'viewer3ds-web': packageOut },
  nodePaths: [path.join(here, 'node_modules')],
  logLevel: 'warning',
  legalComments: 'none',
});
for (const file of ['index.html', 'page.css']) await copyFile(path.join(here, 'site', file), path.join(siteOut, file));
console.log(`web: ${siteOut}/index.html`);
