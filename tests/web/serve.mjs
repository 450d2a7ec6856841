// A static server on 127.0.0.1 for the built page, and headless Chromium
// with the flags this kind of machine needs, for the browser tests.
import { existsSync } from 'node:fs';
import { createServer } from 'node:http';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { createRequire } from 'node:module';

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.3ds': 'application/octet-stream' };

// Serves the files below each root under its prefix ({ '/': site }); nothing
// else. Every request is noted in served.
export async function serve(roots) {
  const served = [];
  const server = createServer(async (request, response) => {
    const url = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    served.push(url);
    let file = null;
    for (const [prefix, root] of Object.entries(roots)) {
      if (!url.startsWith(prefix)) continue;
      const inside = path.normalize(path.join(root, url.slice(prefix.length) || 'index.html'));
      if (inside === root || inside.startsWith(root + path.sep)) file = inside.endsWith(path.sep) ? inside + 'index.html' : inside;
      break;
    }
    try {
      if (file === null) throw new Error('not served');
      const body = await readFile(file);
      response.writeHead(200, { 'Content-Type': types[path.extname(file).toLowerCase()] ?? 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, served, origin: `http://127.0.0.1:${server.address().port}` };
}

export async function launch(nodeModules) {
  const require = createRequire(path.join(nodeModules, 'x.js'));
  const puppeteer = require('puppeteer-core');
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    protocolTimeout: 600000,
    args: ['--no-sandbox', '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--no-first-run', '--disable-quic', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      '--ignore-gpu-blocklist', '--disable-dev-shm-usage', '--no-default-browser-check', '--disable-domain-reliability'],
  });
}

// The pixel count that is not black in both pictures over the count not
// black in either (PNG data in base64), computed in the page from Blobs.
export async function silhouetteOverlap(page, pngA, pngB) {
  return page.evaluate(async (a, b) => {
    async function pixels(base64) {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext('2d');
      context.drawImage(bitmap, 0, 0);
      return { width: bitmap.width, height: bitmap.height, data: context.getImageData(0, 0, bitmap.width, bitmap.height).data };
    }
    const [p, q] = [await pixels(a), await pixels(b)];
    if (p.width !== q.width || p.height !== q.height) return { error: `sizes differ: ${p.width}x${p.height}, ${q.width}x${q.height}` };
    let both = 0, either = 0;
    for (let i = 0; i < p.data.length; i += 4) {
      const inP = p.data[i] + p.data[i + 1] + p.data[i + 2] > 0;
      const inQ = q.data[i] + q.data[i + 1] + q.data[i + 2] > 0;
      both += inP && inQ;
      either += inP || inQ;
    }
    return { overlap: either === 0 ? 0 : both / either };
  }, pngA, pngB);
}

// The comparison page (loader-page.js with the package and three.js) built
// into folder, with an index.html that runs it.
export async function buildComparisonPage(folder, packageDir, nodeModules) {
  const require = createRequire(path.join(nodeModules, 'x.js'));
  await mkdir(folder, { recursive: true });
  await require('esbuild').build({
    entryPoints: [new URL('./loader-page.js', import.meta.url).pathname],
    bundle: true,
    format: 'iife',
    outfile: path.join(folder, 'page.js'),
    alias: { 'viewer3ds-web': packageDir },
    nodePaths: [nodeModules],
    logLevel: 'warning',
  });
  await writeFile(path.join(folder, 'index.html'),
    '<!doctype html><meta charset="utf-8"><link rel="icon" href="data:,"><script src="page.js"></script>');
}

// Checks that go on after a failure: each prints ok or FAILED; done() ends
// the process with status 1 when any failed.
export function checks() {
  const failures = [];
  return {
    check(condition, text) {
      console.log(`${condition ? 'ok' : 'FAILED'}: ${text}`);
      if (!condition) failures.push(text);
    },
    done() {
      console.log(failures.length === 0 ? 'all checks passed' : `${failures.length} checks failed`);
      process.exit(failures.length === 0 ? 0 : 1);
    },
  };
}

// Skips the test (exit status 77, which CTest counts as skipped) unless
// Chromium and the named package are there.
export function needBrowser(nodeModules, packageName) {
  const chromium = process.env.CHROMIUM ?? '/usr/bin/chromium';
  if (!existsSync(chromium) || !existsSync(path.join(nodeModules, packageName))) {
    console.log(`SKIPPED: no Chromium at ${chromium} or no ${packageName} in ${nodeModules} (bash scripts/web.sh installs them)`);
    process.exit(77);
  }
}
