// Render speed of the WebAssembly build against native, for every real module: song seconds rendered
// per second of wall time ("times real time"), the fastest of a few runs, of
//   native    the native tarnel-render as a whole process (TARNEL_RENDER, default build/tools/tarnel-render,
//             scripts/build's Release build), writing to /dev/null
//   node      the module of build-web/dist/ under this node: open and render to the end in calls of 4,096
//             frames, as 16-bit samples
//   chromium  the same in Debian's headless chromium, on the page's thread
// Every module with --full-format. Fails, saying why, when there is no module to measure.
// Usage: node web/bench/render_speed.mjs   (after scripts/web, and scripts/web-test for puppeteer-core)

import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium, serveFolder } from '../test/support/browser.mjs';
import { distFolder, loadTarnel, realModules } from '../test/support/environment.mjs';

const kRuns = 5;
const top = fileURLToPath(new URL('../..', import.meta.url));
const render = process.env.TARNEL_RENDER ?? join(top, 'build/tools/tarnel-render');

function fastest(runs, measure) {
  let best = Infinity;
  for (let i = 0; i < runs; i++) best = Math.min(best, measure());
  return best;
}

function nativeSeconds(path) {
  return fastest(kRuns, () => {
    const start = performance.now();
    const run = spawnSync(render, ['--full-format', '-o', '/dev/null', path], { stdio: 'ignore' });
    if (run.status !== 0) throw new Error(`${render} failed on ${path}`);
    return (performance.now() - start) / 1000;
  });
}

// Runs in node and, as its source, in the page: the seconds of the fastest run and the song's length.
async function timeRenders(Tarnel, bytes, runs) {
  const tarnel = await Tarnel.load();
  let best = Infinity;
  let songSeconds = 0;
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    const song = tarnel.open(bytes, { fullFormat: true });
    const block = new Int16Array(4096 * song.outputChannels);
    let frames = 0;
    for (let got = song.renderInto(block); got > 0; got = song.renderInto(block)) frames += got;
    best = Math.min(best, (performance.now() - start) / 1000);
    songSeconds = frames / song.sampleRate;
    song.close();
  }
  return { best, songSeconds };
}

const { paths, skip } = realModules();
if (skip) {
  console.error(`render_speed: nothing measured: ${skip}`);
  process.exit(1);
}
if (!existsSync(render)) {
  console.error(`render_speed: no native tarnel-render at ${render} (run scripts/build, or set TARNEL_RENDER)`);
  process.exit(1);
}
await loadTarnel();  // fails early without the deliverable
const { Tarnel } = await import(join(distFolder, 'tarnel.mjs'));
const server = await serveFolder(distFolder);
const chromium = await launchChromium();
const page = await chromium.browser.newPage();
await page.goto(server.url);
await page.evaluate(`globalThis.timeRenders = ${timeRenders.toString()}`);

const columns = (cells) => cells.map((cell, i) => (i === 0 ? cell.padEnd(28) : cell.padStart([0, 8, 12, 22, 24][i]))).join('');
console.log(columns(['module', 'song s', 'native ×RT', 'node ×RT (native)', 'chromium ×RT (native)']));
// Seconds of song, and of each way's fastest runs, over all the modules.
const total = { song: 0, native: 0, node: 0, chromium: 0 };
const speed = (song, seconds, native) => `${Math.round(song / seconds)} (${Math.round((100 * native) / seconds)} %)`;
const row = (name, song, native, inNode, inChromium) => columns([
  name, song.toFixed(1), String(Math.round(song / native)), speed(song, inNode, native), speed(song, inChromium, native)]);
try {
  for (const path of paths) {
    const bytes = readFileSync(path);
    const native = nativeSeconds(path);
    const inNode = await timeRenders(Tarnel, bytes, kRuns);
    const inChromium = await page.evaluate(async (base64, runs) => {
      const { Tarnel: PageTarnel } = await import('/tarnel.mjs');
      const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      return globalThis.timeRenders(PageTarnel, data, runs);
    }, bytes.toString('base64'), kRuns);
    const song = inNode.songSeconds;
    console.log(row(basename(path), song, native, inNode.best, inChromium.best));
    total.song += song;
    total.native += native;
    total.node += inNode.best;
    total.chromium += inChromium.best;
  }
  console.log(row('all of them', total.song, total.native, total.node, total.chromium));
} finally {
  await chromium.close();
  server.stop();
}
