// The page in a real browser: Debian's chromium, headless, against build-web/dist/ served by
// python3's http.server on 127.0.0.1. A fixture module opened through the file input plays: the
// worklet's frames, read back through the player's tap, are the native render's; the position
// advances, a seek moves it and the sound, pause holds it and stop takes it back; a setting changed
// while it plays goes on from where it stood, and one out of range is refused at its control; the
// length shown is the song's now; a text file shows the error; opened as a file, the page says it
// must be served, and how. A screenshot of the page playing is left in the test output folder.

import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { launchChromium, serveFolder } from './support/browser.mjs';
import { distFolder, fixtureBytes, fixturePath, loadTarnel, outputFolder } from './support/environment.mjs';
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

// Sets a control's value as a user would, and waits for what it asks for to be done; the taps by then
// (what follows comes from the song as it is now: the worklet sent every tap before it took the
// commands).
async function setControl(page, id, value) {
  await page.$eval(`#${id}`, (element, to) => {
    element.value = to;
    element.dispatchEvent(new Event('change'));
  }, value);
  return page.evaluate(async () => {
    await globalThis.tarnelPage.work;
    return globalThis.tapped?.length;
  });
}

// The page's time text for a position and a length: "m:ss.s / m:ss.s".
function timeText(seconds, length) {
  const clock = (s) => `${Math.floor(s / 60)}:${(s % 60).toFixed(1).padStart(4, '0')}`;
  return `${clock(seconds)} / ${clock(length)}`;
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

  test('a setting changed while it plays applies at once, from where the song stood, and it plays on', async () => {
    // Mixed in floating point: the worklet's floats are the mix itself, as tarnel-render's --float.
    const wider = nativeSamples(fixturePath('song.it'), ['--loops', '3', '--separation', '50', '--float']);
    await page.evaluate(() => { globalThis.songBefore = globalThis.tarnelPage.song; });
    const at = await setControl(page, 'stereo-separation', '50');
    assert.equal(await page.evaluate(() => globalThis.tarnelPage.song !== globalThis.songBefore), true, 'opened again');
    assert.equal(await page.evaluate(() => globalThis.tarnelPage.player.state), 'playing');
    // Where the song stood: the end of the last tap before the change.
    const stood = await page.evaluate((last) => globalThis.tapped[last].frame + globalThis.tapped[last].samples.length / 2, at - 1);
    const { first, gaps, samples } = await tappedFrames(page, at, kRate / 4);
    assert.equal(gaps, 0, 'taps that do not follow on');
    assert.equal(first, stood, 'the song goes on from the frame it stood at');
    assertSameSamples(samples, wider.subarray(2 * first, 2 * first + samples.length), 2, 'the frames with the new separation');
    await setControl(page, 'stereo-separation', '');
    assert.equal(await page.evaluate(() => globalThis.tarnelPage.player.state), 'playing');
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

  test('a value out of range is refused at its control, which names it, and the song stays as it was', async () => {
    const kRefusals = [
      { id: 'ramping', value: '5000', text: 'Ramp: 5000 is not a whole number from 0 to 4096' },
      { id: 'stereo-separation', value: '2.5', text: 'Separation: 2.5 is not a whole number from 0 to 200' },
      { id: 'repeats', value: '-2', text: 'Repeats: -2 is not a whole number from -1 to 2147483647' },
      // The song has one subsong.
      { id: 'subsong', value: '1', text: 'Subsong: 1 is not a whole number from 0 to 0' },
    ];
    const kept = { 'ramping': '', 'stereo-separation': '', 'repeats': '2', 'subsong': '0' };
    for (const { id, value, text } of kRefusals) {
      await page.evaluate(() => { globalThis.songBefore = globalThis.tarnelPage.song; });
      await setControl(page, id, value);
      assert.equal(await page.$eval('#setting-error', (element) => (element.hidden ? '' : element.textContent)), text);
      assert.equal(await page.$eval(`#${id}`, (element) => element.getAttribute('aria-invalid')), 'true', `${id} marked`);
      assert.equal(await page.evaluate(() => globalThis.tarnelPage.song === globalThis.songBefore), true, 'not opened again');
      assert.equal(await page.$eval('#error', (element) => element.hidden), true);
      await setControl(page, id, kept[id]);
      assert.equal(await page.$eval('#setting-error', (element) => element.hidden), true);
      assert.equal(await page.$eval(`#${id}`, (element) => element.hasAttribute('aria-invalid')), false);
    }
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

  test('a new rate takes a new player, which goes on from where the song stood, playing', async () => {
    await page.click('#play');
    await page.waitForFunction(() => globalThis.tarnelPage.player.position.seconds > 1, kWait);
    const before = await page.evaluate(() => globalThis.tarnelPage.player.position.seconds);
    await setControl(page, 'sample-rate', '48000');
    const now = await page.evaluate(() => {
      const { player } = globalThis.tarnelPage;
      return { rate: player.context.sampleRate, state: player.state, seconds: player.position.seconds };
    });
    assert.equal(now.rate, 48000);
    assert.equal(now.state, 'playing');
    assert.ok(now.seconds >= before && now.seconds < before + 1, `from ${before} s on to ${now.seconds} s`);
    await setControl(page, 'sample-rate', '44100');
    await page.click('#stop');
  });

  test('the length shown is that of the song open, also after another file and another setting', async () => {
    await setControl(page, 'playback', 'player');
    const tarnel = await loadTarnel();
    const lengthOf = (name, settings) => {
      const song = tarnel.open(fixtureBytes(name), settings);
      const { seconds } = song.duration;
      song.close();
      return seconds;
    };
    await (await page.$('#file')).uploadFile(fixturePath('info.it'));
    await page.evaluate(() => globalThis.tarnelPage.work);
    assert.equal(await page.$eval('#time', (element) => element.textContent), timeText(0, lengthOf('info.it', { repeats: 2 })));
    await setControl(page, 'repeats', '0');
    assert.equal(await page.$eval('#time', (element) => element.textContent), timeText(0, lengthOf('info.it', {})));
  });

  test('the song\'s texts are shown as the module gives them, from the library\'s UTF-8', async () => {
    const tarnel = await loadTarnel();
    const song = tarnel.open(fixtureBytes('info.it'));
    const given = { name: song.name, message: song.message, instruments: song.instrumentNames, samples: song.sampleNames };
    song.close();
    const shown = await page.evaluate(() => {
      const items = (id) => [...document.getElementById(id).children].map((item) => item.textContent);
      return { name: document.getElementById('song-name').textContent, message: document.getElementById('message').textContent,
               instruments: items('instruments'), samples: items('samples') };
    });
    assert.deepEqual(shown, given);
    // The fixture's texts hold letters and signs of code page 437: u with diaeresis, a shade, sharp s.
    assert.match(shown.message, /s\u00fccond[^]*\u2592[^]*last\u00df/);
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

  test('opened as a file, the page says that it must be served, and how', async () => {
    const opened = await chromium.browser.newPage();
    try {
      await opened.goto(pathToFileURL(join(distFolder, 'index.html')).href);
      assert.equal(await opened.$eval('#served-only', (element) => element.hidden), false);
      assert.match(await opened.$eval('#served-only', (element) => element.textContent),
                   /served over HTTP.*cd build-web\/dist && python3 -m http\.server.*http:\/\/localhost:8000\//s);
      assert.equal(await opened.$eval('#file', (element) => element.disabled), true);
    } finally {
      await opened.close();
    }
  });
});
