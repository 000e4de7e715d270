// Seeks and positions: after a seek the frames are, bit for bit, those tarnel-render --start gives
// from there (forward from the start, back into what was rendered), and none at and past the end; a row
// sought is where the song first plays it; the position follows the frames rendered, row by row and pass
// by pass; the loop and the length of songs that never end.

import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import { fixtureBytes, fixturePath, loadTarnel } from './support/environment.mjs';
import { nativeSamples } from './support/native_render.mjs';
import { assertSameSamples, floatsOf, renderToEnd } from './support/samples.mjs';

// song.it at 44,100 Hz: ticks of 882 frames at tempo 125, three ticks a row, 32 rows a pattern; its
// orders 0, 1, 2 play patterns 0, 1, 2, and the second pass starts again at order 1.
const kRate = 44100;
const kRowFrames = 3 * 882;
const kPatternFrames = 32 * kRowFrames;
const kOnePassSeconds = (3 * kPatternFrames) / kRate;

// Times into one pass of song.it (5.76 s), its end and past it, to no end.
const kSeekSeconds = [0, 0.5, 1.2345, 2, 4.321, kOnePassSeconds - 0.01, kOnePassSeconds, 9, Infinity];

let tarnel;
let onePass;  // tarnel-render's frames of song.it, one pass
before(async () => {
  tarnel = await loadTarnel();
  onePass = nativeSamples(fixturePath('song.it'));
});

function withSong(settings, use) {
  const song = tarnel.open(fixtureBytes('song.it'), settings);
  try {
    return use(song);
  } finally {
    song.close();
  }
}

describe('seeks', () => {
  for (const seconds of kSeekSeconds) {
    test(`to ${seconds} s from the start: the frames of tarnel-render --start ${seconds}`, () => withSong({}, (song) => {
      song.seek(seconds);
      assert.equal(song.position().frame, Math.min(Math.round(seconds * kRate), 3 * kPatternFrames));
      // At or past the end the song gives nothing, and tarnel-render refuses such a start.
      const native = seconds < kOnePassSeconds ? nativeSamples(fixturePath('song.it'), ['--start', String(seconds)])
                                               : new Int16Array(0);
      assertSameSamples(renderToEnd(song, true), native, 2, `from ${seconds} s`);
    }));
  }

  test('back and forth over what was rendered, in floats as in 16-bit samples', () => withSong({}, (song) => {
    renderToEnd(song, true);
    for (const seconds of [3, 0.25, 5, 1, 1, 4.5, 0]) {
      const frame = Math.round(seconds * kRate);
      song.seek(seconds);
      assertSameSamples(song.renderInt16(1000), onePass.subarray(2 * frame, 2 * (frame + 1000)), 2, `at ${seconds} s`);
      song.seekFrame(frame);
      assertSameSamples(song.render(1000), floatsOf(onePass.subarray(2 * frame, 2 * (frame + 1000))), 2, `floats at ${seconds} s`);
    }
  }));

  test('at the end nothing renders, until a seek back', () => withSong({}, (song) => {
    song.seekFrame(3 * kPatternFrames);
    assert.equal(song.renderInt16(10).length, 0);
    song.seekFrame(3 * kPatternFrames - 1);
    assertSameSamples(song.renderInt16(10), onePass.subarray(onePass.length - 2), 2, 'the last frame');
  }));
});

describe('rows sought', () => {
  const kRows = [
    { order: 0, row: 0, pattern: 0, frame: 0 },
    { order: 0, row: 31, pattern: 0, frame: 31 * kRowFrames },
    { order: 1, row: 8, pattern: 1, frame: kPatternFrames + 8 * kRowFrames },
    { order: 2, row: 31, pattern: 2, frame: 2 * kPatternFrames + 31 * kRowFrames },
  ];
  for (const { order, row, pattern, frame } of kRows) {
    test(`order ${order}, row ${row}: where the first pass plays it`, () => withSong({ repeats: 2 }, (song) => {
      renderToEnd(song, true);
      song.seekOrderRow(order, row);
      const position = song.position();
      assert.deepEqual({ frame: position.frame, pass: position.pass, order: position.order, pattern: position.pattern,
                         row: position.row, tick: position.tick },
                       { frame, pass: 0, order, pattern, row, tick: 0 });
      assertSameSamples(song.renderInt16(kRowFrames), onePass.subarray(2 * frame, 2 * (frame + kRowFrames)), 2,
                        `order ${order} row ${row}`);
    }));
  }
});

describe('positions', () => {
  test('at the start', () => withSong({}, (song) => {
    const { frame, seconds, pass, order, pattern, row, tick, speed, tempo, globalVolume } = song.position();
    assert.deepEqual({ frame, seconds, pass, order, pattern, row, tick, speed, tempo, globalVolume },
                     { frame: 0, seconds: 0, pass: 0, order: 0, pattern: 0, row: 0, tick: 0, speed: 3, tempo: 125,
                       globalVolume: 128 });
  }));

  test('after the frames rendered, row by row and pass by pass', () => withSong({ repeats: 2 }, (song) => {
    // [frames rendered so far, where the song then stands]
    const kSteps = [
      [1, { pass: 0, order: 0, pattern: 0, row: 0, tick: 0 }],
      [882, { pass: 0, order: 0, pattern: 0, row: 0, tick: 1 }],
      [5 * kRowFrames, { pass: 0, order: 0, pattern: 0, row: 5, tick: 0 }],
      [kPatternFrames, { pass: 0, order: 1, pattern: 1, row: 0, tick: 0 }],
      [3 * kPatternFrames - 1, { pass: 0, order: 2, pattern: 2, row: 31, tick: 2 }],
      [3 * kPatternFrames, { pass: 1, order: 1, pattern: 1, row: 0, tick: 0 }],
      [5 * kPatternFrames + kRowFrames, { pass: 2, order: 1, pattern: 1, row: 1, tick: 0 }],
    ];
    let rendered = 0;
    for (const [frames, expected] of kSteps) {
      rendered += song.renderInt16(frames - rendered).length / 2;
      const { frame, seconds, pass, order, pattern, row, tick } = song.position();
      assert.equal(frame, frames);
      assert.equal(seconds, frames / kRate);
      assert.deepEqual({ pass, order, pattern, row, tick }, expected, `after ${frames} frames`);
    }
  }));
});

describe('lengths and loops', () => {
  // The first pass (orders 0, 1, 2) is the intro; the second (orders 1, 2) is what every later one repeats.
  test('the loop is the first pass that the next repeats', () => withSong({}, (song) => {
    const loop = song.loopFrames();
    assert.deepEqual(loop, { start: song.duration.frames, end: song.duration.frames + 2 * kPatternFrames });
  }));

  test('a song played for ever never ends, yet renders', () => withSong({ repeats: -1 }, (song) => {
    assert.deepEqual(song.duration, { frames: Infinity, seconds: Infinity });
    song.seekFrame(10 * 3 * kPatternFrames);
    assert.equal(song.renderInt16(100).length, 200);
  }));

  test('a song that never ends a pass has no length', () => {
    const song = tarnel.open(fixtureBytes('endless.it'));
    try {
      assert.deepEqual(song.duration, { frames: Infinity, seconds: Infinity });
      assert.equal(song.render(5000).length, 10000);
    } finally {
      song.close();
    }
  });
});
