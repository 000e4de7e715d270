// The page in a real browser: Debian's chromium, headless, against build-web/dist/ served by
// python3's http.server on 127.0.0.1. A fixture module opened through the file input plays: the
// worklet's frames, read back through the player's tap, are the native render's; the position
// advances, a seek moves it and the sound, pause holds it and stop takes it back; a text file shows the
// error. A screenshot of the page playing is left in the test output folder.

import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchChromium, serveFolder } from './support/browser.mjs';
import { distFolder, fixturePath, outputFolder } from './support/environment.mjs';
import { nativeSamples } from './support/native_render.mjs';
import { assertSameSamples, floatsOf } from './support/samples.mjs';

const kRate = 44100;
const kWait = { timeout: 20000 };

// The page's order/row text as numbers.
async function shownPosition(page) {
  const text = await page.$eval('#position', (element) => element.textContent);
  const match = /^order (\d+) · pattern (\d+) · row (\d+)$/.exec(text);
  assert.ok(match, `position text "${text}"`);
  return { order: Number(match[1]), pattern: Number(match[2]), row: Number(match[3]) };
}

// Taps the worklet's output from now on, into the page's `tapped`.
function startTapping(page) {
  return page.evaluate(() => {
    globalThis.tapped = [];
    globalThis.tarnelPage.player.addEventListener('tap', (event) => globalThis.tapped.push(event.detail));
    return globalThis.tarnelPage.player.setTap(true);
  });
}

// The frames tapped since `since` (a count of taps), once there are at least `frames` of them: the
// frame the first began at, and the samples, which must follow on from one tap to the next.
async function tappedFrames(page, since, frames) {
  await page.waitForFunction((from, wanted) => globalThis.tapped.slice(from).reduce((sum, tap) => sum + tap.samples.length / 2, 0) >= wanted,
                             kWait, since, frames);
  const { first, gaps, base64 } = await page.evaluate((from) => {
    const taps = globalThis.tapped.slice(from);
    const gapsFound = taps.slice(1).filter((tap, i) => tap.frame !== taps[i].frame + taps[i].samples.length / 2).length;
    const all = new Float32Array(taps.reduce((sum, tap) => sum + tap.samples.length, 0));
    let at = 0;
    for (const tap of taps) {
      all.set(tap.samples, at);
      at += tap.samples.length;
    }
    const bytes = new Uint8Array(all.buffer);
    let binary = '';
    for (let i = 0; i < bytes.length; i += 8192) binary += String.fromCharCode(...bytes.subarray(i, i + 8192));
    return { first: taps[0].frame, gaps: gapsFound, base64: btoa(binary) };
  }, since);
  const bytes = Buffer.from(base64, 'base64');
  return { first, gaps, samples: new Float32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4) };
}

describe('the page in chromium', { timeout: 120000 }, () => {
  let server;
  let chromium;
  let page;
  const pageErrors = [];
  // Three passes (the page's repeats set to 2), so that the song is still playing when the tests
  // that follow the seek run, however slow the machine.
  const expected = floatsOf(nativeSamples(fixturePath('song.it'), ['--loops', '3']));

  before(async () => {
    mkdirSync(outputFolder, { recursive: true });
    server = await serveFolder(distFolder);
    chromium = await launchChromium();
    page = await chromium.browser.newPage();
    await page.setViewport({ width: 1000, height: 900 });
    page.on('pageerror', (error) => pageErrors.push(error.message));
    page.on('console', (message) => { if (message.type() === 'error') pageErrors.push(message.text()); });
    await page.goto(server.url);
  });

  after(async () => {
    await chromium?.close();
    server?.stop();
  });

  test('a module opened through the file input shows what it holds', async () => {
    await page.$eval('#repeats', (element) => {
      element.value = '2';
      element.dispatchEvent(new Event('change'));
    });
    await (await page.$('#file')).uploadFile(fixturePath('song.it'));
    await page.waitForFunction(() => document.getElementById('song-name').textContent === 'looping song', kWait);
    assert.equal(await page.$eval('#play', (element) => element.disabled), false);
    assert.equal(await page.$eval('#seek', (element) => Number(element.max)), expected.length / 2 / kRate);
    assert.deepEqual(await shownPosition(page), { order: 0, pattern: 0, row: 0 });
    assert.equal(await page.$eval('#error', (element) => element.hidden), true);
  });

  test('play: the worklet sends out the frames of the native render, and the position advances', async () => {
    await startTapping(page);
    await page.click('#play');
    const { first, gaps, samples } = await tappedFrames(page, 0, kRate);
    assert.equal(first, 0);
    assert.equal(gaps, 0, 'taps that do not follow on');
    assertSameSamples(samples, expected.subarray(0, samples.length), 2, 'the frames played');
    const earlier = await shownPosition(page);
    await page.waitForFunction((text) => document.getElementById('position').textContent !== text, kWait,
                               `order ${earlier.order} · pattern ${earlier.pattern} · row ${earlier.row}`);
    const later = await shownPosition(page);
    assert.ok(later.order > earlier.order || (later.order === earlier.order && later.row > earlier.row),
              `from ${JSON.stringify(earlier)} to ${JSON.stringify(later)}`);
  });

  test('a seek moves the position and the sound', async () => {
    const seconds = 4;
    const since = await page.evaluate(() => globalThis.tapped.length);
    await page.$eval('#seek', (element, to) => {
      element.value = String(to);
      element.dispatchEvent(new Event('input'));
      element.dispatchEvent(new Event('change'));
    }, seconds);
    // The first tap that begins at the frame sought, and what followed it.
    await page.waitForFunction((from, frame) => globalThis.tapped.slice(from).some((tap) => tap.frame === frame), kWait,
                               since, seconds * kRate);
    const at = await page.evaluate((from, frame) => globalThis.tapped.findIndex((tap, i) => i >= from && tap.frame === frame),
                                   since, seconds * kRate);
    const { first, gaps, samples } = await tappedFrames(page, at, kRate / 2);
    assert.equal(first, seconds * kRate);
    assert.equal(gaps, 0, 'taps that do not follow on');
    assertSameSamples(samples, expected.subarray(2 * first, 2 * first + samples.length), 2, 'the frames after the seek');
    // 4 s is in order 2 (from 3.84 s), at row 2 (rows of 0.06 s).
    const shown = await shownPosition(page);
    assert.equal(shown.order, 2);
    assert.ok(shown.row >= 2, `row ${shown.row}`);
    await page.screenshot({ path: join(outputFolder, 'page.png') });
  });

  test('pause holds the position, stop takes it back to the start', async () => {
    await page.click('#pause');
    await page.waitForFunction(() => globalThis.tarnelPage.player.state === 'paused', kWait);
    const held = await page.evaluate(() => globalThis.tarnelPage.player.position.frame);
    await new Promise((resolve) => { setTimeout(resolve, 300); });
    assert.equal(await page.evaluate(() => globalThis.tarnelPage.player.position.frame), held);
    await page.click('#stop');
    await page.waitForFunction(() => globalThis.tarnelPage.player.position.frame === 0, kWait);
    assert.deepEqual(await shownPosition(page), { order: 0, pattern: 0, row: 0 });
    assert.equal(await page.$eval('#seek', (element) => Number(element.value)), 0);
  });

  test('the tracker\'s rules chosen on the page open the song again and play their frames', async () => {
    // Mixed in floating point: the worklet's floats are the mix itself, as tarnel-render's --float.
    const tracker = nativeSamples(fixturePath('song.it'), ['--loops', '3', '--playback', 'tracker', '--float']);
    await page.evaluate(() => { globalThis.songBefore = globalThis.tarnelPage.song; });
    await page.$eval('#playback', (element) => {
      element.value = 'tracker';
      element.dispatchEvent(new Event('change'));
    });
    await page.waitForFunction(() => globalThis.tarnelPage.song !== globalThis.songBefore &&
                                      globalThis.tarnelPage.player.state === 'stopped', kWait);
    const since = await page.evaluate(() => globalThis.tapped.length);
    await page.click('#play');
    const { first, gaps, samples } = await tappedFrames(page, since, kRate / 2);
    assert.equal(first, 0);
    assert.equal(gaps, 0, 'taps that do not follow on');
    assertSameSamples(samples, tracker.subarray(0, samples.length), 2, 'the frames played by the tracker\'s rules');
    await page.click('#stop');
  });

  test('a text file shows the error', async () => {
    const text = join(outputFolder, 'notes.txt');
    writeFileSync(text, 'Not a module, just some notes.\n');
    await (await page.$('#file')).uploadFile(text);
    await page.waitForFunction(() => !document.getElementById('error').hidden, kWait);
    assert.equal(await page.$eval('#error', (element) => element.textContent), 'notes.txt: Not an IT file');
    assert.equal(await page.$eval('#play', (element) => element.disabled), true);
  });

  test('nothing failed on the page', () => {
    assert.deepEqual(pageErrors, []);
  });
});
