// node view.mjs MODEL.glb CAMERA.json OUT_PREFIX [SECONDS,...]: shows MODEL.glb with
// three.js's GLTFLoader in headless Chromium under the camera in CAMERA.json
// ({width, height, fovy, near, far, eye, center, up}), writes
// OUT_PREFIX-shaded.png and OUT_PREFIX-silhouette.png, and prints as JSON
// what each textured mesh shows of its map. With SECONDS, the animation is
// posed at each of those times in turn and OUT_PREFIX-silhouette-I.png
// written for the I-th (from 0) instead. Chromium is /usr/bin/chromium
// unless CHROMIUM names another; the page is served on 127.0.0.1 only.
import { createServer } from 'node:http';
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const [modelFile, cameraFile, outPrefix, secondsList] = process.argv.slice(2);
if (!outPrefix) {
  console.error('usage: node view.mjs MODEL.glb CAMERA.json OUT_PREFIX');
  process.exit(2);
}
const camera = JSON.parse(await readFile(cameraFile, 'utf8'));
const types = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.glb': 'model/gltf-binary' };

// Only these files are served: the page, its script, three.js and the model.
const threeRoot = path.join(here, 'node_modules', 'three');
async function serve(request, response) {
  const url = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
  let file = null;
  if (url === '/favicon.ico') {
    response.writeHead(204);
    response.end();
    return;
  }
  if (url === '/') file = path.join(here, 'page.html');
  else if (url === '/view-page.mjs') file = path.join(here, 'view-page.mjs');
  else if (url === '/model.glb') file = modelFile;
  else if (url.startsWith('/three/')) {
    const inside = path.normalize(path.join(threeRoot, url.slice('/three/'.length)));
    if (inside.startsWith(threeRoot + path.sep)) file = inside;
  }
  try {
    if (file === null) throw new Error('not served');
    const body = await readFile(file);
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] ?? 'application/octet-stream' });
    response.end(body);
  } catch {
    response.writeHead(404);
    response.end();
  }
}

const server = createServer(serve);
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const port = server.address().port;
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', '--disable-quic', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--ignore-gpu-blocklist', '--disable-dev-shm-usage'],
});
let status = 0;
try {
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  page.on('console', (message) => { if (message.type() === 'error') problems.push(message.text()); });
  await page.goto(`http://127.0.0.1:${port}/`, { waitUntil: 'load' });
  await page.waitForFunction(() => typeof window.viewLoad === 'function', { timeout: 30000 });
  const meshCount = await page.evaluate((c) => window.viewLoad(c), camera);
  if (secondsList) {
    const times = secondsList.split(',').map(Number);
    let length = 0;
    for (let i = 0; i < times.length; ++i) {
      length = await page.evaluate((t) => window.viewAt(t), times[i]);
      const url = await page.evaluate(() => window.viewDraw('silhouette'));
      await writeFile(`${outPrefix}-silhouette-${i}.png`, Buffer.from(url.split(',')[1], 'base64'));
    }
    console.log(JSON.stringify({ meshes: meshCount, length, problems }));
  }
  for (const mode of secondsList ? [] : ['shaded', 'silhouette']) {
    const url = await page.evaluate((m) => window.viewDraw(m), mode);
    await writeFile(`${outPrefix}-${mode}.png`, Buffer.from(url.split(',')[1], 'base64'));
  }
  if (!secondsList) {
    const maps = await page.evaluate(() => window.viewMapCheck());
    console.log(JSON.stringify({ meshes: meshCount, maps, problems }));
  }
} catch (error) {
  console.error(`view.mjs: ${error}`);
  status = 1;
} finally {
  await browser.close();
  server.close();
}
process.exit(status);
