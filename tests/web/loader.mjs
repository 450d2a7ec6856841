// node tests/web/loader.mjs: ThreeDSLoader against three.js's TDSLoader in
// headless Chromium, on Debian's assimp-testmodels .3ds files and the
// material-kinds fixture. Ours must give, per material, the faces and the
// smoothing normals of the library's own answer (the native convert3ds's
// .glb read by three.js); where TDSLoader gives other ones is written down.
// Settings as for page.mjs (PACKAGE, NODE_MODULES, CONVERT3DS, WORK).
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdir, readdir, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';

import { materialKinds } from './chunks.mjs';
import { buildComparisonPage, checks, launch, needBrowser, serve } from './serve.mjs';

const env = process.env;
const work = path.resolve(env.WORK);
const nodeModules = path.resolve(env.NODE_MODULES);
const packageDir = path.resolve(env.PACKAGE);
const realFiles = '/usr/share/assimp/models/3DS';
if (!existsSync(path.join(packageDir, 'worker-source.js'))) {
  console.log(`SKIPPED: ${packageDir} is not built: bash scripts/web.sh`);
  process.exit(77);
}
needBrowser(nodeModules, 'esbuild');

const { check, done } = checks();

await rm(work, { recursive: true, force: true });
for (const folder of ['page', 'fixture', 'glb']) await mkdir(path.join(work, folder), { recursive: true });
await writeFile(path.join(work, 'fixture', 'kinds.3ds'), materialKinds());
check(existsSync(realFiles), `${realFiles} is there (Debian's assimp-testmodels)`);
const models = [{ url: '/fixture/kinds.3ds', name: 'kinds' }];
if (existsSync(realFiles)) {
  for (const file of (await readdir(realFiles)).sort()) {
    if (/\.3ds$/i.test(file)) models.push({ url: `/models/${encodeURIComponent(file)}`, name: file.replace(/\.3ds$/i, '') });
  }
}
// The library's answer: the native converter's .glb of each file.
for (const folder of [path.join(work, 'fixture'), realFiles].filter(existsSync)) {
  try {
    execFileSync(env.CONVERT3DS, [folder, '-o', path.join(work, 'glb')], { stdio: 'inherit' });
  } catch {
    // files it could not write are left out below
  }
}

await buildComparisonPage(path.join(work, 'page'), packageDir, nodeModules);

const { server, origin } = await serve({ '/models/': realFiles, '/fixture/': path.join(work, 'fixture'),
  '/glb/': path.join(work, 'glb'), '/': path.join(work, 'page') });
const browser = await launch(nodeModules);
const record = [];
let mapped = 0;  // materials with a map shown, over all files
try {
  const page = await browser.newPage();
  await page.goto(`${origin}/`, { waitUntil: 'load' });
  for (const { url, name } of models) {
    const glb = path.join(work, 'glb', `${name}.glb`);
    if (!existsSync(glb)) {
      console.log(`-- ${name}: the native converter wrote no .glb; left out`);
      continue;
    }
    const result = await page.evaluate((u, g) => window.compare(u, g), url, `/glb/${encodeURIComponent(name)}.glb`);
    const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
    check(!result.ours.error && same(result.ours.faces, result.library.faces) && same(result.ours.where, result.library.where),
      `${name}: ours has the library's faces per material ${JSON.stringify(result.ours.faces ?? result.ours.error)}`);
    check(!result.ours.error && same(result.ours.angles, result.library.angles),
      `${name}: ours has the library's smoothing normals (${result.ours.angles?.length ?? 0} corners)`);
    // Every map the native converter's .glb shows, at its size; the library
    // also decodes PNG maps (by their content), which the converter leaves out.
    const mapsShown = !result.ours.error &&
      Object.entries(result.library.maps).every(([material, size]) => result.ours.maps[material] === size);
    check(mapsShown, `${name}: ours shows the converter's maps ${JSON.stringify(result.ours.maps ?? {})} ` +
      `(converter ${JSON.stringify(result.library.maps ?? {})})`);
    if (!result.ours.error) mapped += Object.keys(result.ours.maps).length;
    // Where TDSLoader differs.
    const notes = [];
    if (result.tds.error) {
      notes.push(`fails: ${result.tds.error}`);
    } else {
      if (!same(result.tds.faces, result.library.faces)) {
        notes.push(`faces per material ${JSON.stringify(result.tds.faces)} (library ${JSON.stringify(result.library.faces)})`);
      } else if (!same(result.tds.where, result.library.where)) {
        notes.push('the materials on other faces than the library\'s');
      }
      const l = result.library.angles, t = result.tds.angles;
      if (l.length !== t.length) {
        notes.push(`${t.length} corners with normals (library ${l.length})`);
      } else {
        let off = 0;
        for (let i = 0; i < l.length; ++i) if (Math.abs(l[i] - t[i]) > 5) ++off;
        if (off > 0) notes.push(`normals: ${off} of ${l.length} corners more than 5 degrees from the library's, in sorted order`);
      }
    }
    record.push({ file: name, tdsLoader: notes.length === 0 ? 'same' : notes });
  }
} finally {
  await browser.close();
  server.close();
}
console.log('Where three.js\'s TDSLoader differs from the library:');
for (const { file, tdsLoader } of record) console.log(`  ${file}: ${[].concat(tdsLoader).join('; ')}`);
await writeFile(path.join(work, 'tdsloader-differences.json'), JSON.stringify(record, null, 2));
check(record.length >= 2, `${record.length} files compared`);
check(mapped >= 2, `${mapped} materials show a map`);
done();
