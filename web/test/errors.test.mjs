// Every failure the JavaScript module can meet, thrown as a TarnelError whose message is the system's
// text and whose status is the C API's code: the files the fixture maker makes for each load error
// (errors.txt holds the program's message for each), and the calls that fail. Out of reach from
// JavaScript: CANNOT_OPEN and CANNOT_READ (songs are opened from bytes, not files), INTERNAL (a fault
// of the library) and OUT_OF_MEMORY (short of exhausting the machine's memory).

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { before, describe, test } from 'node:test';
import { checkoutFolder, fixtureBytes, fixturesFolder, loadTarnel, shippedModule } from './support/environment.mjs';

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
// missing), with the status and what the message says after the system's text.
const kFailingCalls = [
  { name: 'a rate below 8000', module: 'song.it', settings: { sampleRate: 7999 }, status: Status.INVALID_SETTINGS,
    detail: 'sampleRate: 7999 is outside 8000..65535' },
  { name: 'a rate above 65535', module: 'song.it', settings: { sampleRate: 65536 }, status: Status.INVALID_SETTINGS,
    detail: 'sampleRate: 65536 is outside 8000..65535' },
  { name: 'a rate that is no integer', module: 'song.it', settings: { sampleRate: 44100.5 },
    status: Status.INVALID_SETTINGS, detail: 'sampleRate: 44100.5 is not a whole number' },
  { name: 'three channels', module: 'song.it', settings: { channels: 3 }, status: Status.INVALID_SETTINGS,
    detail: 'channels: 3 is outside 1..2' },
  { name: 'a sound of no name', module: 'song.it', settings: { sound: 'loud' }, status: Status.INVALID_SETTINGS,
    detail: "sound: 'loud' is not one of default, best" },
  { name: 'a playback of no name', module: 'song.it', settings: { playback: 'composer' },
    status: Status.INVALID_SETTINGS, detail: "playback: 'composer' is not one of player, tracker" },
  { name: 'an interpolation past sinc', module: 'song.it', settings: { interpolation: 4 },
    status: Status.INVALID_SETTINGS, detail: 'interpolation: 4 is outside 0..3 (none, linear, cubic, sinc)' },
  { name: 'an interpolation of no name', module: 'song.it', settings: { interpolation: 'bicubic' },
    status: Status.INVALID_SETTINGS, detail: "interpolation: 'bicubic' is not one of none, linear, cubic, sinc" },
  { name: 'a ramp past 4096 frames', module: 'song.it', settings: { ramping: 4097 }, status: Status.INVALID_SETTINGS,
    detail: 'ramping: 4097 is outside 0..4096' },
  { name: 'repeats below -1', module: 'song.it', settings: { repeats: -2 }, status: Status.INVALID_SETTINGS,
    detail: 'repeats: -2 is outside -1..2147483647' },
  { name: 'a negative subsong', module: 'song.it', settings: { subsong: -1 }, status: Status.INVALID_SETTINGS,
    detail: 'subsong: -1 is outside 0..255' },
  { name: 'a setting of no such name', module: 'song.it', settings: { rampin: 5 }, status: Status.INVALID_SETTINGS,
    detail: 'no setting is named rampin (the settings: sound, sampleRate, repeats, fullFormat, channels, subsong, ' +
            'interpolation, ramping, stereoSeparation, sixteenBitSamples, stereoSamples, playback)' },
  { name: 'stereo samples without the full format', module: 'song.it', settings: { stereoSamples: true },
    status: Status.INVALID_SETTINGS,
    detail: 'stereoSamples: true goes with fullFormat: true, as stereo samples load only in the full format' },
  { name: 'a subsong past the last', module: 'subsongs.it', settings: { subsong: 3 }, status: Status.NO_SUCH_SUBSONG,
    detail: 'subsong: 3 is outside 0..2, the subsongs the song has' },
  { name: 'channel 64 muted', module: 'song.it', call: (song) => song.muteChannel(64), status: Status.INVALID_ARGUMENT,
    detail: 'channel 64 is outside 0..63' },
  { name: 'channel -1 muted', module: 'song.it', call: (song) => song.muteChannel(-1), status: Status.INVALID_ARGUMENT,
    detail: 'channel -1 is outside 0..63' },
  { name: 'channel 1.5 muted', module: 'song.it', call: (song) => song.muteChannel(1.5), status: Status.INVALID_ARGUMENT,
    detail: 'channel 1.5 is not a whole number that an int holds' },
  { name: 'a seek before the start', module: 'song.it', call: (song) => song.seek(-1), status: Status.INVALID_ARGUMENT,
    detail: 'a seek to -1 s, which is not a time from 0 on' },
  { name: 'a seek to no time', module: 'song.it', call: (song) => song.seek(NaN), status: Status.INVALID_ARGUMENT,
    detail: 'a seek to NaN s, which is not a time from 0 on' },
  { name: 'a seek to a frame that is no integer', module: 'song.it', call: (song) => song.seekFrame(0.5),
    status: Status.INVALID_ARGUMENT, detail: 'a seek to frame 0.5, which is not a whole number from 0 on' },
  { name: 'order 256 sought', module: 'song.it', call: (song) => song.seekOrderRow(256, 0), status: Status.INVALID_ARGUMENT,
    detail: 'order 256, row 0 (orders 0..255, rows from 0)' },
  { name: 'a negative row sought', module: 'song.it', call: (song) => song.seekOrderRow(0, -1),
    status: Status.INVALID_ARGUMENT, detail: 'order 0, row -1 (orders 0..255, rows from 0)' },
  { name: 'a row past the pattern', module: 'song.it', call: (song) => song.seekOrderRow(0, 32),
    status: Status.ROW_NOT_PLAYED, detail: 'order 0, row 32' },
  { name: 'the end marker sought', module: 'song.it', call: (song) => song.seekOrderRow(3, 0),
    status: Status.ROW_NOT_PLAYED, detail: 'order 3, row 0' },
  { name: 'an order of another subsong', module: 'subsongs.it', settings: { subsong: 2 },
    call: (song) => song.seekOrderRow(2, 0), status: Status.ROW_NOT_PLAYED, detail: 'order 2, row 0' },
  { name: 'the loop of a song that never ends a pass', module: 'endless.it', call: (song) => song.loopFrames(),
    status: Status.NO_LOOP },
  { name: 'a seek farther than a day into a song without a loop', module: 'endless.it',
    call: (song) => song.seekFrame(2 ** 40), status: Status.SEEK_TOO_FAR, detail: 'a seek to frame 1099511627776' },
];

// Values of the wrong type: a TypeError that names the setting or argument, and what it takes.
const kWrongTypes = [
  { name: 'a flag that is no boolean', call: (tarnel, bytes) => tarnel.open(bytes, { fullFormat: 1 }),
    message: 'fullFormat takes true or false, not 1' },
  { name: 'a flag of a text', call: (tarnel, bytes) => tarnel.open(bytes, { sixteenBitSamples: 'no' }),
    message: "sixteenBitSamples takes true or false, not 'no'" },
  { name: 'a number of a text', call: (tarnel, bytes) => tarnel.open(bytes, { ramping: '5' }),
    message: "ramping takes a number, not '5'" },
  { name: 'a choice of a boolean', call: (tarnel, bytes) => tarnel.open(bytes, { interpolation: true }),
    message: 'interpolation takes one of its names or a number, not true' },
  { name: 'a sound of a number', call: (tarnel, bytes) => tarnel.open(bytes, { sound: 1 }),
    message: 'sound takes one of default, best, not 1' },
  { name: 'a mute of a text', call: (tarnel, bytes) => withSong(tarnel.open(bytes), (song) => song.muteChannel(3, 'no')),
    message: "muted takes true or false, not 'no'" },
  { name: 'frames of a text', call: (tarnel, bytes) => withSong(tarnel.open(bytes), (song) => song.render('10')),
    message: "render takes a number of frames, not '10'" },
];

function withSong(song, call) {
  try {
    return call(song);
  } finally {
    song.close();
  }
}

// The system's texts of the statuses that calls fail with.
const kCallTexts = new Map([
  [Status.INVALID_SETTINGS, 'Invalid settings'],
  [Status.INVALID_ARGUMENT, 'Invalid argument'],
  [Status.NO_SUCH_SUBSONG, 'No such subsong'],
  [Status.ROW_NOT_PLAYED, 'The row is not played'],
  [Status.NO_LOOP, 'The song does not loop'],
  [Status.SEEK_TOO_FAR, 'The frame is too far to seek'],
]);

function assertRefusal(action, status, text, detail) {
  assert.throws(action, (error) => {
    assert.ok(error instanceof TarnelError && error instanceof Error, `${error} is a TarnelError`);
    assert.equal(error.name, 'TarnelError');
    assert.equal(error.status, status);
    assert.equal(error.text, text);
    assert.equal(error.detail, detail);
    assert.equal(error.message, detail === undefined ? text : `${text}: ${detail}`);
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
      assertRefusal(() => tarnel.open(fixtureBytes(file)), kRefusedFiles.get(file), message, undefined);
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
  for (const { name, module, settings = {}, call, status, detail } of kFailingCalls) {
    test(name, () => {
      if (call === undefined) {
        assertRefusal(() => tarnel.open(fixtureBytes(module), settings), status, kCallTexts.get(status), detail);
        return;
      }
      const song = tarnel.open(fixtureBytes(module), settings);
      try {
        const before = song.position();
        assertRefusal(() => call(song), status, kCallTexts.get(status), detail);
        assert.deepEqual(song.position(), before, 'a failed call moves nothing');
      } finally {
        song.close();
      }
    });
  }
});

describe('values of the wrong type', () => {
  for (const { name, call, message } of kWrongTypes) {
    test(name, () => {
      assert.throws(() => call(tarnel, fixtureBytes('song.it')), { name: 'TypeError', message });
    });
  }
});

// tarnel-render's rules between the options of the library's settings, read from its table: "rule |
// --A needs --B", each option's row naming the setting it sets.
function renderRulesBetweenSettings() {
  const rows = readFileSync(join(checkoutFolder, 'python/tarnel/render_options.txt'), 'utf8').split('\n')
    .filter((line) => !line.startsWith('#')).map((line) => line.split('|').map((field) => field.trim()));
  const camel = (name) => name.replace(/_([a-z])/g, (_, letter) => letter.toUpperCase());
  const setting = new Map();
  for (const fields of rows.filter((row) => row.length === 6 && row[2] === 'setting')) {
    for (const option of fields[0].split(' ').filter(Boolean)) setting.set(option, camel(fields[4].split('+')[0]));
  }
  return rows.filter(([what]) => what === 'rule').map(([, rule]) => rule.split(' '))
    .filter(([option, verb, other]) => verb === 'needs' && setting.has(option) && setting.has(other))
    .map(([option, , other]) => [setting.get(option), setting.get(other)]);
}

test('what tarnel-render refuses between its settings the module refuses', () => {
  const rules = renderRulesBetweenSettings();
  assert.ok(rules.length > 0, 'no rule between settings in the table');
  const bytes = fixtureBytes('song.it');
  for (const [name, other] of rules) {
    assert.throws(() => tarnel.open(bytes, { [name]: true }),
                  (error) => error.status === Status.INVALID_SETTINGS && error.detail.startsWith(`${name}: true goes with ${other}: true`));
    tarnel.open(bytes, { [name]: true, [other]: true }).close();
    tarnel.open(bytes, { [name]: false }).close();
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
