// Every failure the JavaScript module can meet, thrown as a TarnelError whose message is the system's
// text and whose status is the C API's code: the files the fixture maker makes for each load error
// (errors.txt holds the program's message for each), and the calls that fail. Out of reach from
// JavaScript: CANNOT_OPEN and CANNOT_READ (songs are opened from bytes, not files), INTERNAL (a fault
// of the library) and OUT_OF_MEMORY (short of exhausting the machine's memory).

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { basename } from 'node:path';
import { before, describe, test } from 'node:test';
import { fixtureBytes, fixturesFolder, loadTarnel, shippedModule } from './support/environment.mjs';

const { Status, TarnelError } = await shippedModule();

// The status each file of errors.txt is refused with.
const kRefusedFiles = new Map([
  ['not-an-it-file.it', Status.NOT_AN_IT_FILE],
  ['signature-impi.it', Status.OLD_IMPULSE_FORMAT],
  ['signature-zirc.it', Status.COMPRESSED_MODULE],
  ['compatible-version-1ff.it', Status.OLD_INSTRUMENT_FORMAT],
  ['header-cut-in-offset-tables.it', Status.HEADER_TOO_SHORT],
  ['instrument-signature-impx.it', Status.NOT_AN_INSTRUMENT],
  ['second-sample-signature-impx.it', Status.NOT_A_SAMPLE],
  ['second-sample-stereo.it', Status.STEREO_SAMPLES],
  ['second-sample-compressed.it', Status.COMPRESSED_SAMPLES],
  ['pattern-rows-201.it', Status.INVALID_PATTERN],
]);

// Calls that fail: on a song opened from `module` with `settings` (or the open itself when `call` is
// missing).
const kFailingCalls = [
  { name: 'a rate below 8000', module: 'song.it', settings: { sampleRate: 7999 }, status: Status.INVALID_SETTINGS },
  { name: 'a rate above 65535', module: 'song.it', settings: { sampleRate: 65536 }, status: Status.INVALID_SETTINGS },
  { name: 'a rate that is no integer', module: 'song.it', settings: { sampleRate: 44100.5 }, status: Status.INVALID_SETTINGS },
  { name: 'three channels', module: 'song.it', settings: { channels: 3 }, status: Status.INVALID_SETTINGS },
  { name: 'a sound of no name', module: 'song.it', settings: { sound: 'loud' }, status: Status.INVALID_SETTINGS },
  { name: 'a playback of no name', module: 'song.it', settings: { playback: 'composer' }, status: Status.INVALID_SETTINGS },
  { name: 'an interpolation past sinc', module: 'song.it', settings: { interpolation: 4 }, status: Status.INVALID_SETTINGS },
  { name: 'a ramp past 4096 frames', module: 'song.it', settings: { ramping: 4097 }, status: Status.INVALID_SETTINGS },
  { name: 'repeats below -1', module: 'song.it', settings: { repeats: -2 }, status: Status.INVALID_SETTINGS },
  { name: 'a negative subsong', module: 'song.it', settings: { subsong: -1 }, status: Status.INVALID_SETTINGS },
  { name: 'a flag that is no boolean', module: 'song.it', settings: { fullFormat: 1 }, status: Status.INVALID_SETTINGS },
  { name: 'a setting of no such name', module: 'song.it', settings: { sampleRat: 44100 }, status: Status.INVALID_SETTINGS },
  { name: 'a subsong past the last', module: 'subsongs.it', settings: { subsong: 3 }, status: Status.NO_SUCH_SUBSONG },
  { name: 'channel 64 muted', module: 'song.it', call: (song) => song.muteChannel(64), status: Status.INVALID_ARGUMENT },
  { name: 'channel -1 muted', module: 'song.it', call: (song) => song.muteChannel(-1), status: Status.INVALID_ARGUMENT },
  { name: 'channel 1.5 muted', module: 'song.it', call: (song) => song.muteChannel(1.5), status: Status.INVALID_ARGUMENT },
  { name: 'a seek before the start', module: 'song.it', call: (song) => song.seek(-1), status: Status.INVALID_ARGUMENT },
  { name: 'a seek to no time', module: 'song.it', call: (song) => song.seek(NaN), status: Status.INVALID_ARGUMENT },
  { name: 'a seek to a frame that is no integer', module: 'song.it', call: (song) => song.seekFrame(0.5), status: Status.INVALID_ARGUMENT },
  { name: 'order 256 sought', module: 'song.it', call: (song) => song.seekOrderRow(256, 0), status: Status.INVALID_ARGUMENT },
  { name: 'a negative row sought', module: 'song.it', call: (song) => song.seekOrderRow(0, -1), status: Status.INVALID_ARGUMENT },
  { name: 'a row past the pattern', module: 'song.it', call: (song) => song.seekOrderRow(0, 32), status: Status.ROW_NOT_PLAYED },
  { name: 'the end marker sought', module: 'song.it', call: (song) => song.seekOrderRow(3, 0), status: Status.ROW_NOT_PLAYED },
  { name: 'an order of another subsong', module: 'subsongs.it', settings: { subsong: 2 },
    call: (song) => song.seekOrderRow(2, 0), status: Status.ROW_NOT_PLAYED },
  { name: 'the loop of a song that never ends a pass', module: 'endless.it', call: (song) => song.loopFrames(),
    status: Status.NO_LOOP },
];

// The system's texts of the statuses that calls fail with.
const kCallTexts = new Map([
  [Status.INVALID_SETTINGS, 'Invalid settings'],
  [Status.INVALID_ARGUMENT, 'Invalid argument'],
  [Status.NO_SUCH_SUBSONG, 'No such subsong'],
  [Status.ROW_NOT_PLAYED, 'The row is not played'],
  [Status.NO_LOOP, 'The song does not loop'],
]);

function assertRefusal(action, status, message) {
  assert.throws(action, (error) => {
    assert.ok(error instanceof TarnelError && error instanceof Error, `${error} is a TarnelError`);
    assert.equal(error.name, 'TarnelError');
    assert.equal(error.status, status);
    assert.equal(error.message, message);
    return true;
  });
}

let tarnel;
before(async () => { tarnel = await loadTarnel(); });

describe('files refused', () => {
  // "<file> <message>" for each file the maker made, "" for the one that plays.
  const listed = readFileSync(`${fixturesFolder}/errors.txt`, 'utf8').trim().split('\n')
    .map((line) => /^(.*?\.it) ?(.*)$/.exec(line)).map(([, path, message]) => ({ file: basename(path), message }));
  const refused = listed.filter(({ message }) => message !== '');

  test('every file the maker refuses has its status here', () => {
    assert.deepEqual(refused.map(({ file }) => file).sort(), [...kRefusedFiles.keys()].sort());
  });
  for (const { file, message } of refused) {
    test(`${file}: ${message}`, () => {
      assertRefusal(() => tarnel.open(fixtureBytes(file)), kRefusedFiles.get(file), message);
    });
  }
  test('the file that plays opens', () => {
    const plays = listed.filter(({ message }) => message === '');
    assert.equal(plays.length, 1);
    tarnel.open(fixtureBytes(plays[0].file)).close();
  });
  test('stereo and compressed samples load in the full format', () => {
    for (const file of ['second-sample-stereo.it', 'second-sample-compressed.it']) {
      tarnel.open(fixtureBytes(file), { fullFormat: true }).close();
    }
  });
});

describe('calls that fail', () => {
  for (const { name, module, settings = {}, call, status } of kFailingCalls) {
    test(name, () => {
      if (call === undefined) {
        assertRefusal(() => tarnel.open(fixtureBytes(module), settings), status, kCallTexts.get(status));
        return;
      }
      const song = tarnel.open(fixtureBytes(module), settings);
      try {
        const before = song.position();
        assertRefusal(() => call(song), status, kCallTexts.get(status));
        assert.deepEqual(song.position(), before, 'a failed call moves nothing');
      } finally {
        song.close();
      }
    });
  }
});

test('Status names every status the library has a text for, and no other', () => {
  const codes = Object.values(Status);
  assert.deepEqual(codes, codes.map((_, i) => i), 'the codes run from 0 without a gap');
  for (const [name, code] of Object.entries(Status)) {
    assert.notEqual(tarnel.statusText(code), 'Unknown status', name);
  }
  assert.equal(tarnel.statusText(codes.length), 'Unknown status');
});
