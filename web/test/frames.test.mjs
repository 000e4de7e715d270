// The JavaScript module's frames against the native tarnel-render's, bit for bit: as 16-bit samples,
// and as floats (against tarnel-render --float, and in the default sound each the 16-bit sample /
// 32768), for the fixture songs in each setting that tarnel-render has, at the other rates, and for
// every real module.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { basename } from 'node:path';
import { before, describe, test } from 'node:test';
import { fixtureBytes, fixturePath, fixturesFolder, loadTarnel, realModules } from './support/environment.mjs';
import { nativeSamples } from './support/native_render.mjs';
import { assertSameSamples, floatsOf, renderToEnd } from './support/samples.mjs';

const kFixtureRenders = [
  { name: 'one pass', module: 'song.it' },
  { name: 'three passes', module: 'song.it', settings: { repeats: 2 }, options: ['--loops', '3'] },
  { name: 'mono', module: 'song.it', settings: { channels: 1 }, options: ['--mono'] },
  { name: 'a channel muted', module: 'song.it', mutes: [1], options: ['--mute', '1'] },
  { name: 'two passes without the jump', module: 'song.it', settings: { repeats: 1 }, mutes: [1, 5],
    options: ['--loops', '2', '--mute', '1', '--mute', '5'] },
  { name: 'another song', module: 'song2.it' },
  { name: 'every field set', module: 'info.it' },
  { name: 'a subsong', module: 'subsongs.it', settings: { subsong: 2 }, options: ['--subsong', '2'] },
  { name: 'compressed stereo samples', module: 'compressed.it', settings: { fullFormat: true },
    options: ['--full-format'] },
  // Sounds other than the default: their floats are the mix itself, not the 16-bit samples / 32768.
  { name: 'the best sound', module: 'song.it', settings: { sound: 'best' }, options: ['--sound', 'best'], mixed: true },
  { name: 'cubic, ramped, wide', module: 'song.it', settings: { interpolation: 2, ramping: 16, stereoSeparation: 200 },
    options: ['--interpolation', 'cubic', '--ramp', '16', '--separation', '200'], mixed: true },
  { name: 'the best sound over stereo samples', module: 'compressed.it', settings: { fullFormat: true, sound: 'best' },
    options: ['--full-format', '--sound', 'best'], mixed: true },
  // Tracker playback mixes in floating point whatever the sound.
  { name: 'the tracker\'s rules', module: 'song.it', settings: { playback: 'tracker' }, options: ['--playback', 'tracker'],
    mixed: true },
];

// Holds a song's frames, both kinds, and its length against tarnel-render's.
function checkAgainstNative(tarnel, { bytes, path, settings = {}, mutes = [], options = [], mixed = false }) {
  const open = () => {
    const song = tarnel.open(bytes, settings);
    for (const channel of mutes) song.muteChannel(channel);
    return song;
  };
  const native16 = nativeSamples(path, options);
  const nativeFloat = nativeSamples(path, [...options, '--float']);
  const song16 = open();
  const songFloat = open();
  try {
    const channels = song16.outputChannels;
    assert.equal(song16.duration.frames, native16.length / channels, 'the duration in frames');
    assertSameSamples(renderToEnd(song16, true), native16, channels, '16-bit samples');
    const floats = renderToEnd(songFloat, false);
    assertSameSamples(floats, nativeFloat, channels, 'floats against tarnel-render --float');
    if (!mixed) assertSameSamples(floats, floatsOf(native16), channels, 'floats against the 16-bit samples / 32768');
  } finally {
    song16.close();
    songFloat.close();
  }
}

let tarnel;
before(async () => { tarnel = await loadTarnel(); });

describe('fixture songs rendered as tarnel-render renders them', () => {
  for (const render of kFixtureRenders) {
    test(`${render.module}: ${render.name}`, () => {
      checkAgainstNative(tarnel, { ...render, bytes: fixtureBytes(render.module), path: fixturePath(render.module) });
    });
  }
});

describe('rates', () => {
  // "<rate> <frames of one pass>" as the engine's renderer gives them, from the C API's maker.
  const rates = readFileSync(`${fixturesFolder}/rates.txt`, 'utf8').trim().split('\n').map((line) => line.split(' ').map(Number));
  for (const [rate, frames] of rates) {
    test(`song.it at ${rate} Hz lasts and renders ${frames} frames`, () => {
      const song = tarnel.open(fixtureBytes('song.it'), { sampleRate: rate });
      try {
        assert.equal(song.sampleRate, rate);
        assert.equal(song.duration.frames, frames);
        assert.equal(song.duration.seconds, frames / rate);
        assert.equal(renderToEnd(song, true).length, frames * 2);
      } finally {
        song.close();
      }
    });
  }
});

describe('every real module, in the full format', () => {
  const { paths = [], skip } = realModules();
  if (skip) test('real modules', { skip }, () => {});
  for (const path of paths) {
    test(basename(path), () => {
      checkAgainstNative(tarnel, { bytes: readFileSync(path), path, settings: { fullFormat: true }, options: ['--full-format'] });
    });
  }
});
