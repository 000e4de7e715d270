// Frames rendered to a song's end, and samples compared bit for bit, with a message that names the
// first frame that differs.

import assert from 'node:assert/strict';

export function assertSameSamples(actual, expected, channels, what) {
  const bytes = (samples) => new Uint8Array(samples.buffer, samples.byteOffset, samples.byteLength);
  assert.equal(actual.constructor, expected.constructor, `${what}: ${actual.constructor.name} against ${expected.constructor.name}`);
  if (actual.length === expected.length && Buffer.compare(bytes(actual), bytes(expected)) === 0) return;
  const width = actual.BYTES_PER_ELEMENT;
  const a = bytes(actual);
  const e = bytes(expected);
  let first = 0;
  while (first < Math.min(a.length, e.length) && a[first] === e[first]) first++;
  const sample = Math.floor(first / width);
  assert.fail(`${what}: ${actual.length / channels} frames against ${expected.length / channels}` +
              (sample < Math.min(actual.length, expected.length)
                ? `; frame ${Math.floor(sample / channels)} differs first (${actual[sample]} against ${expected[sample]})` : ''));
}

// 16-bit samples as the floats the library makes of them.
export function floatsOf(int16) {
  return Float32Array.from(int16, (sample) => sample / 32768);
}

// Render calls of these sizes in turn, so that frames are asked for across the library's own blocks.
const kPieceFrames = [1, 999, 4096, 333, 20000];

// Every frame to the song's end, as 16-bit samples or as floats, rendered in pieces of the sizes above.
export function renderToEnd(song, asInt16) {
  const pieces = [];
  for (let i = 0; ; i++) {
    const frames = kPieceFrames[i % kPieceFrames.length];
    const piece = asInt16 ? song.renderInt16(frames) : song.render(frames);
    if (piece.length > 0) pieces.push(piece);
    if (piece.length < frames * song.outputChannels) break;
  }
  const all = new (asInt16 ? Int16Array : Float32Array)(pieces.reduce((sum, piece) => sum + piece.length, 0));
  let at = 0;
  for (const piece of pieces) {
    all.set(piece, at);
    at += piece.length;
  }
  return all;
}
