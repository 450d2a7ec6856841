// node tests/web/bench.mjs MODEL.3ds CONVERT3DS [RUNS]: in one run of
// headless Chromium, a large .3ds (bench_convert's model30.3ds: 30 objects
// of 65535 vertices and faces) loaded to a drawable three.js scene by
// ThreeDSLoader and by TDSLoader's parse; and the WebAssembly conversion
// against the native convert3ds on the same file. RUNS (5) alternated
// turns after one unmeasured one; a ratio is the median of the turns'
// ratios, printed with the load average before and after.
// PACKAGE and NODE_MODULES as for the tests.
import { execFileSync } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';

import { buildComparisonPage, launch, serve } from './serve.mjs';

const [model, convert3ds, runsText] = process.argv.slice(2);
if (!convert3ds) {
  console.error('usage: node tests/web/bench.mjs MODEL.3ds CONVERT3DS [RUNS]');
  process.exit(2);
}
const runs = Number(runsText ?? 5);
const loadBefore = os.loadavg();
const nodeModules = path.resolve(process.env.NODE_MODULES ?? 'web/node_modules');
const packageDir = path.resolve(process.env.PACKAGE ?? 'build/web/package');
const work = await mkdtemp(path.join(os.tmpdir(), 'web-bench-'));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

await buildComparisonPage(path.join(work, 'page'), packageDir, nodeModules);
const { server, origin } = await serve({ '/model/': path.dirname(path.resolve(model)), '/': path.join(work, 'page') });
const browser = await launch(nodeModules);
const times = { ours: [], tds: [], wasm: [], native: [] };
const parts = [];
try {
  const page = await browser.newPage();
  await page.goto(`${origin}/`, { waitUntil: 'load' });
  const url = `/model/${encodeURIComponent(path.basename(model))}`;
  for (let run = 0; run <= runs; ++run) {
    for (const which of ['ours', 'tds']) {
      const ms = await page.evaluate((u, w) => window.timeLoad(u, w), url, which);
      if (run > 0) times[which].push(ms);
    }
    const wasm = await page.evaluate(async (u) => {
      const group = await new (window.ThreeDSLoaderForBench)().parse(await (await fetch(u)).arrayBuffer());
      return group.userData.stats.convertMs;
    }, url);
    if (run > 0) parts.push(await page.evaluate((u) => window.timeParts(u), url));
    const started = process.hrtime.bigint();
    execFileSync(convert3ds, [model, '-o', path.join(work, 'native.glb')]);
    const native = Number(process.hrtime.bigint() - started) / 1e6;
    if (run > 0) {
      times.wasm.push(wasm);
      times.native.push(native);
    }
  }
} finally {
  await browser.close();
  server.close();
  await rm(work, { recursive: true, force: true });
}
const m = Object.fromEntries(Object.entries(times).map(([key, values]) => [key, median(values)]));
const ratio = (a, b) => median(a.map((value, turn) => value / b[turn]));
console.log(`${path.basename(model)}, medians of ${runs} alternated turns in one run of Chromium:`);
console.log(`  to a drawable three.js scene: ThreeDSLoader ${m.ours.toFixed(0)} ms, TDSLoader.parse ${m.tds.toFixed(0)} ms: ` +
  `ours takes ${ratio(times.ours, times.tds).toFixed(2)}x TDSLoader's time`);
console.log(`  conversion to .glb: WebAssembly ${m.wasm.toFixed(0)} ms, native convert3ds ${m.native.toFixed(0)} ms ` +
  `(whole process): ${ratio(times.wasm, times.native).toFixed(2)}x the native time`);
// Where ThreeDSLoader's time goes (medians): the worker's start, copying in,
// the library's load, the glTF document, copying out; the whole load3ds call
// seen from the page (with the transfers); three.js's GLTFLoader; the first frame.
const part = (pick) => median(parts.map(pick)).toFixed(0);
console.log(`  ThreeDSLoader's parts: load3ds ${part((p) => p.load3ds)} ms (worker start ${part((p) => p.worker.startMs)}, ` +
  `copy in ${part((p) => p.worker.prepareMs)}, library load ${part((p) => p.worker.loadMs)}, glTF ${part((p) => p.worker.gltfMs)}, ` +
  `copy out ${part((p) => p.worker.finishMs)}), GLTFLoader.parse ${part((p) => p.gltfLoader)} ms, ` +
  `first frame ${part((p) => p.firstFrame)} ms`);
const loads = (l) => l.map((v) => v.toFixed(2)).join(' ');
console.log(`  load average ${loads(loadBefore)} before, ${loads(os.loadavg())} after (${os.cpus().length} cores)`);
