// The module's surface: how it loads its wasm, its version and defaults, what a song tells of itself,
// rendering into arrays given, what render allocates, and a closed song.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { distFolder, fixtureBytes, loadTarnel, shippedModule } from './support/environment.mjs';

const { Tarnel } = await shippedModule();
const wasmBytes = readFileSync(join(distFolder, 'tarnel.wasm'));

describe('loading the wasm', () => {
  const kSources = [
    { name: 'read from beside the module', options: undefined },
    { name: 'handed over as bytes', options: { wasmBinary: wasmBytes } },
    { name: 'handed over compiled', options: { wasmModule: new WebAssembly.Module(wasmBytes) } },
    { name: 'read from a place named', options: { wasmUrl: pathToFileURL(join(distFolder, 'tarnel.wasm')) } },
  ];
  for (const { name, options } of kSources) {
    test(name, async () => {
      const tarnel = await Tarnel.load(options);
      assert.match(tarnel.version, /^\d+\.\d+\.\d+$/);
    });
  }
});

let tarnel;
before(async () => { tarnel = await loadTarnel(); });

test('the version is the package\'s', () => {
  assert.equal(tarnel.version, JSON.parse(readFileSync(join(distFolder, 'package.json'), 'utf8')).version);
});

test('the defaults are the C API\'s, and are the settings open takes', () => {
  assert.deepEqual(tarnel.defaultSettings(), {
    sampleRate: 44100, repeats: 0, channels: 2, subsong: 0, fullFormat: false, interpolation: 0, ramping: 0,
    stereoSeparation: 100, sixteenBitSamples: false, stereoSamples: false, playback: 0,
  });
  assert.deepEqual(tarnel.settingNames, Object.keys(tarnel.defaultSettings()));
});

test('what a song holds', () => {
  const song = tarnel.open(fixtureBytes('info.it'));
  try {
    assert.deepEqual({
      name: song.name, message: song.message, orderCount: song.orderCount, patternCount: song.patternCount,
      channelCount: song.channelCount, subsongCount: song.subsongCount, instrumentCount: song.instrumentCount,
      sampleCount: song.sampleCount, instrumentNames: song.instrumentNames, sampleNames: song.sampleNames,
      createdWith: song.createdWith, compatibleWith: song.compatibleWith, sampleRate: song.sampleRate,
      outputChannels: song.outputChannels,
    }, {
      name: 'a?b?c\u00a0', message: 'first\ns\u00fccond\nthird?\u2592\nlast\u00df', orderCount: 3, patternCount: 2, channelCount: 10,
      subsongCount: 1, instrumentCount: 2, sampleCount: 2, instrumentNames: ['lead?[31m', 'I'.repeat(26)],
      sampleNames: ['S'.repeat(26), 'bass\u00a2'], createdWith: 0x0217, compatibleWith: 0x0214, sampleRate: 44100,
      outputChannels: 2,
    });
  } finally {
    song.close();
  }
});

test('a song opened from an ArrayBuffer, a typed array or a view into a larger buffer', () => {
  const bytes = fixtureBytes('song.it');
  const inside = new Uint8Array(bytes.length + 16);
  inside.set(bytes, 8);
  for (const given of [new Uint8Array(bytes).buffer, new Uint8Array(bytes), inside.subarray(8, 8 + bytes.length)]) {
    const song = tarnel.open(given);
    assert.equal(song.name, 'looping song');
    song.close();
  }
  assert.throws(() => tarnel.open('song.it'), TypeError);
});

test('renderInto fills whole frames of the array given, as render gives them', () => {
  const one = tarnel.open(fixtureBytes('song.it'));
  const other = tarnel.open(fixtureBytes('song.it'));
  try {
    const int16 = new Int16Array(2 * 777 + 1);  // one sample past whole frames stays as it was
    int16[int16.length - 1] = 12345;
    assert.equal(one.renderInto(int16), 777);
    assert.deepEqual(int16.subarray(0, 2 * 777), other.renderInt16(777));
    assert.equal(int16[int16.length - 1], 12345);
    const floats = new Float32Array(2 * 500);
    assert.equal(one.renderInto(floats), 500);
    assert.deepEqual(floats, other.render(500));
    assert.throws(() => one.renderInto(new Uint8Array(4)), TypeError);
  } finally {
    one.close();
    other.close();
  }
});

// Every call on a song, each throwing once it is closed.
const kSongCalls = {
  render: (song) => song.render(100),
  renderInt16: (song) => song.renderInt16(100),
  renderInto: (song) => song.renderInto(new Float32Array(200)),
  duration: (song) => song.duration,
  seek: (song) => song.seek(1),
  seekFrame: (song) => song.seekFrame(10),
  seekOrderRow: (song) => song.seekOrderRow(1, 0),
  position: (song) => song.position(),
  loopFrames: (song) => song.loopFrames(),
  muteChannel: (song) => song.muteChannel(0),
};

describe('a closed song keeps its names, and every call on it throws', () => {
  for (const [name, call] of Object.entries(kSongCalls)) {
    test(name, () => {
      const song = tarnel.open(fixtureBytes('song.it'));
      call(song);
      song.close();
      song.close();
      assert.equal(song.name, 'looping song');
      assert.throws(() => call(song), { name: 'Error', message: 'the song is closed' });
    });
  }
});

describe('render asks for what the song still gives', () => {
  const kAsked = [
    { name: 'a frame past a whole song', frames: (left) => left + 1, got: (left) => left },
    { name: 'a thousand million frames', frames: () => 1e9, got: (left) => left },
    { name: 'the largest whole number', frames: () => Number.MAX_SAFE_INTEGER, got: (left) => left },
    { name: 'none', frames: () => 0, got: () => 0 },
  ];
  for (const { name, frames, got } of kAsked) {
    test(name, () => {
      const song = tarnel.open(fixtureBytes('song.it'));
      try {
        song.seekFrame(song.duration.frames - 100);
        const piece = song.render(frames(100));
        assert.equal(piece.length, 2 * got(100));
        assert.equal(piece.buffer.byteLength, piece.byteLength, 'the array allocated holds only the frames given');
      } finally {
        song.close();
      }
    });
  }
  for (const frames of [-1, 1.5, Infinity, NaN]) {
    test(`a RangeError for ${frames} frames`, () => {
      const song = tarnel.open(fixtureBytes('song.it'));
      try {
        assert.throws(() => song.render(frames), { name: 'RangeError', message: `render takes a whole number of frames from 0 on, not ${frames}` });
      } finally {
        song.close();
      }
    });
  }
});
