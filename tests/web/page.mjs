// node tests/web/page.mjs: the page in headless Chromium, served on
// 127.0.0.1. The sample and its maps chosen through the page's file input
// show as render3ds --authored --fit draws them (silhouettes under
// render3ds's camera), every textured part shows its map, the downloaded
// .glb holds what convert3ds's holds and passes the Khronos validator; a
// damaged file gives a message and the page goes on answering; nothing is
// requested but the page's own files; the page works opened from disk too.
// Settings come from the environment: SITE (build/web/site), SAMPLE_DIR,
// RENDER3DS, FITCAMERA, CONVERT3DS, NODE_MODULES (web/node_modules), WORK
// (a folder for the pictures). Exit status 77: skipped (said why).
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdir, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import path from 'node:path';

import { checks, launch, needBrowser, serve, silhouetteOverlap } from './serve.mjs';

const env = process.env;
const site = path.resolve(env.SITE);
const work = path.resolve(env.WORK);
const nodeModules = path.resolve(env.NODE_MODULES);
if (!existsSync(path.join(site, 'index.html'))) {
  console.log(`SKIPPED: ${site}/index.html is missing: build the page with bash scripts/web.sh`);
  process.exit(77);
}
needBrowser(nodeModules, 'puppeteer-core');

const { check, done } = checks();

await rm(work, { recursive: true, force: true });
await mkdir(path.join(work, 'downloads'), { recursive: true });
const sample = path.resolve(env.SAMPLE_DIR);
const sampleFiles = ['corvane.3ds', 'hull.bmp', 'canopy.jpg', 'maps/stripes.tga'].map((name) => path.join(sample, name));

// What the desktop tools make of the sample.
execFileSync(env.RENDER3DS, [path.join(sample, 'corvane.3ds'), '--authored', '--fit', '-o', path.join(work, 'render3ds.png')],
  { env: { ...env, LIBGL_ALWAYS_SOFTWARE: '1' }, stdio: 'inherit' });
const drawn = await readFile(path.join(work, 'render3ds.png'));
const width = drawn.readUInt32BE(16), height = drawn.readUInt32BE(20);
const camera = JSON.parse(execFileSync(env.FITCAMERA, [path.join(sample, 'corvane.3ds'), String(width), String(height)], { encoding: 'utf8' }));
execFileSync(env.CONVERT3DS, [path.join(sample, 'corvane.3ds'), '-o', path.join(work, 'convert3ds.glb')], { stdio: 'inherit' });

const { server, served, origin } = await serve({ '/': site });
const browser = await launch(nodeModules);
const requests = [];
const problems = [];
try {
  const page = await browser.newPage();
  page.on('request', (request) => requests.push(request.url()));
  page.on('pageerror', (error) => problems.push(String(error)));
  page.on('console', (message) => { if (message.type() === 'error') problems.push(message.text()); });
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: path.join(work, 'downloads') });
  await page.setViewport({ width: 1280, height: 800 });
  await page.goto(`${origin}/`, { waitUntil: 'load' });

  // The sample and its maps, chosen as files (so without their folders).
  const input = await page.$('input#files[type=file][multiple]');
  check(input !== null, 'the page chooses files with <input type="file" multiple>');
  await input.uploadFile(...sampleFiles);
  await page.waitForFunction(() => ['shown', 'error'].includes(window.viewer3ds.state), { timeout: 120000 });
  const state = await page.evaluate(() => ({ ...window.viewer3ds }));
  check(state.state === 'shown', `the sample is shown (${state.state} ${state.error})`);
  const messages = state.messages.map((m) => `${m.caption}: ${m.text}`);
  check(messages.length === 0, `the sample loads without messages (${JSON.stringify(messages)})`);
  await page.screenshot({ path: path.join(work, 'page.png') });
  const objects = await page.$$eval('#objects li', (items) => items.map((li) => li.textContent));
  const materials = await page.$$eval('#materials li', (items) => items.map((li) => li.textContent));
  check(objects.length === 8, `the page lists the sample's eight objects (${objects.length})`);
  check(materials.length >= 5, `the page lists the sample's materials (${materials.join(', ')})`);

  // The same view as render3ds --fit: silhouettes.
  const silhouette = await page.evaluate((view) => window.viewer3ds.picture(view, 'silhouette'), camera);
  const shaded = await page.evaluate((view) => window.viewer3ds.picture(view, 'shaded'), camera);
  await writeFile(path.join(work, 'page-silhouette.png'), Buffer.from(silhouette.split(',')[1], 'base64'));
  await writeFile(path.join(work, 'page-shaded.png'), Buffer.from(shaded.split(',')[1], 'base64'));
  const overlap = await silhouetteOverlap(page, drawn.toString('base64'), silhouette.split(',')[1]);
  console.log(`silhouettes of render3ds --authored --fit and the page: ${JSON.stringify(overlap)}`);
  check(overlap.overlap >= 0.9, 'intersection over union of the silhouettes at least 0.9');

  // Every textured part shows its map: most of its pixels change when the
  // map is taken away, in many colours.
  const maps = await page.evaluate((view) => window.viewer3ds.mapCheck(view), camera);
  const textured = {};
  for (const part of maps) {
    textured[part.material] = (textured[part.material] ?? 0) + 1;
    check(part.covered > 500 && part.changed > 0.8 * part.covered && part.colours >= 16,
      `${part.mesh} (${part.material}) shows its map: ${JSON.stringify(part)}`);
  }
  check(JSON.stringify(textured) === JSON.stringify({ HULL_PANELS: 1, CANOPY_GLASS: 1, WING_STRIPES: 3 }),
    `the textured parts are the sample's (${JSON.stringify(textured)})`);

  // The download: a button that says .glb.
  const label = await page.$eval('#download', (button) => button.textContent);
  check(/\.glb/.test(label), `the download button says .glb ("${label}")`);
  await page.click('#download');
  const downloaded = path.join(work, 'downloads', 'corvane.glb');
  for (let i = 0; i < 100 && !existsSync(downloaded); ++i) await new Promise((resolve) => setTimeout(resolve, 100));
  check(existsSync(downloaded), 'the page downloads corvane.glb');
  if (existsSync(downloaded)) {
    const ours = await readFile(downloaded);
    const theirs = await readFile(path.join(work, 'convert3ds.glb'));
    const differences = compareGlb(ours, theirs);
    check(differences.length === 0, `the page's .glb holds what convert3ds's holds ${differences.join('; ')}`);
    const validator = createRequire(path.join(nodeModules, 'x.js'))('gltf-validator');
    const report = await validator.validateBytes(new Uint8Array(ours));
    check(report.issues.numErrors === 0, `the page's .glb passes the validator (${report.issues.numErrors} errors, ` +
      `${report.issues.numWarnings} warnings)`);
  }

  // Damaged files: a message in the page each time, and the page answers.
  // Bytes that are no 3DS file at all; a main chunk whose length runs past
  // the end with nothing inside; the sample cut short in its middle.
  const whole = await readFile(sampleFiles[0]);
  const damaged = {
    'notamodel.3ds': [Buffer.from('this is no model at all, only text'), /not a 3DS file/i],
    'empty.3ds': [Buffer.from('MM\xff\xff\x00\x00', 'latin1'), /nothing to draw/],
    'cut.3ds': [whole.subarray(0, Math.floor(whole.length / 2)), /./],
  };
  for (const [name, [bytes, expected]] of Object.entries(damaged)) {
    await writeFile(path.join(work, name), bytes);
    await page.evaluate(() => { window.viewer3ds.state = 'waiting'; });
    await input.uploadFile(path.join(work, name));
    await page.waitForFunction(() => ['shown', 'error'].includes(window.viewer3ds.state), { timeout: 60000 });
    const shownMessages = await page.$$eval('#messages li', (items) => items.map((li) => li.textContent));
    check(shownMessages.some((text) => expected.test(text)) && shownMessages[0] !== 'None',
      `${name} gives a message (${shownMessages.join(' | ')})`);
    const answer = await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve(6 * 7))));
    check(answer === 42, `the page still answers after ${name}`);
  }
  // The sample again after it: the worker goes on serving.
  await input.uploadFile(...sampleFiles);
  await page.waitForFunction(() => window.viewer3ds.state === 'shown', { timeout: 120000 });
  check(true, 'the sample shows again after the damaged file');

  check(problems.length === 0, `no errors in the page (${problems.join(' | ')})`);

  // The folder opened from disk, with no server at all.
  const fromDisk = await browser.newPage();
  await fromDisk.goto(`file://${site}/index.html`, { waitUntil: 'load' });
  await (await fromDisk.$('input#files')).uploadFile(...sampleFiles);
  await fromDisk.waitForFunction(() => ['shown', 'error'].includes(window.viewer3ds.state), { timeout: 120000 });
  const diskState = await fromDisk.evaluate(() => window.viewer3ds.state + ' ' + window.viewer3ds.error);
  check(diskState.startsWith('shown'), `the page opened from its folder shows the sample (${diskState})`);
} finally {
  await browser.close();
  server.close();
}
const foreign = requests.filter((url) => !url.startsWith(`${origin}/`) && !/^(data|blob):/.test(url));
check(foreign.length === 0, `nothing requested beyond the page's origin (${foreign.join(', ')})`);
const own = new Set(['/', '/index.html', '/page.js', '/page.css']);
const others = served.filter((url) => !own.has(url));
check(others.length === 0, `only the page's own files served (${served.join(', ')})`);

// Nodes, meshes with their primitives' sizes, materials (by name and
// factors) and the pictures' count: the same in both documents.
function compareGlb(a, b) {
  const doc = (bytes) => JSON.parse(bytes.subarray(20, 20 + bytes.readUInt32LE(12)).toString('utf8'));
  const [x, y] = [doc(a), doc(b)];
  const shape = (d) => ({
    nodes: d.nodes?.map((n) => [n.name, n.mesh]),
    meshes: d.meshes?.map((m) => m.primitives.map((p) => [d.accessors[p.attributes.POSITION].count,
      p.indices === undefined ? 0 : d.accessors[p.indices].count, p.material, Object.keys(p.attributes).sort().join()])),
    materials: d.materials?.map((m) => JSON.stringify({ ...m, pbrMetallicRoughness: { ...m.pbrMetallicRoughness } })),
    images: d.images?.length ?? 0,
    textures: d.textures?.length ?? 0,
  });
  const [p, q] = [shape(x), shape(y)];
  return Object.keys(p).filter((key) => JSON.stringify(p[key]) !== JSON.stringify(q[key]))
    .map((key) => `${key}: ${JSON.stringify(p[key])} vs ${JSON.stringify(q[key])}`);
}

done();
