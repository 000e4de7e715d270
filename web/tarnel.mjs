// Tarnel in JavaScript: libtarnel's C API (tarnel.h) over tarnel.wasm, for browsers, their audio
// worklets and node. The wasm is a standalone reactor instantiated here, so nothing in this module
// needs a document, a file system or a text decoder; it runs in an AudioWorkletGlobalScope as it does
// on a page.
//
//     const tarnel = await Tarnel.load();
//     const song = tarnel.open(bytes, { sampleRate: 48000 });
//     const frames = song.render(4096);   // Float32Array, stereo interleaved
//     song.close();

const kWasmFile = 'tarnel.wasm';
const kNoEnd = 0xffffffffffffffffn;  // UINT64_MAX: the song never ends
// Frames rendered by one call into the song's buffer in the wasm's memory.
const kRenderBlockFrames = 4096;
const kBytesPerWord = 4;
// The pattern channels tarnel_mute_channel takes: 0 .. kPatternChannels - 1.
const kPatternChannels = 64;

// The C API's status codes (tarnel_status); their texts come from the library.
export const Status = Object.freeze({
  OK: 0,
  NOT_AN_IT_FILE: 1,
  OLD_IMPULSE_FORMAT: 2,
  COMPRESSED_MODULE: 3,
  OLD_INSTRUMENT_FORMAT: 4,
  HEADER_TOO_SHORT: 5,
  NOT_AN_INSTRUMENT: 6,
  NOT_A_SAMPLE: 7,
  STEREO_SAMPLES: 8,
  COMPRESSED_SAMPLES: 9,
  INVALID_PATTERN: 10,
  OUT_OF_MEMORY: 11,
  CANNOT_OPEN: 12,
  CANNOT_READ: 13,
  INVALID_SETTINGS: 14,
  INVALID_ARGUMENT: 15,
  INTERNAL: 16,
  NO_SUCH_SUBSONG: 17,
  ROW_NOT_PLAYED: 18,
  NO_LOOP: 19,
  SEEK_TOO_FAR: 20,
  LOAD_BUDGET: 21,
});

// The sounds that settings.sound names (tarnel_sound), the interpolations (tarnel_interpolation), and
// the rules that settings.playback names (tarnel_playback).
export const Sound = Object.freeze({ default: 0, best: 1 });
export const Interpolation = Object.freeze({ NONE: 0, LINEAR: 1, CUBIC: 2, SINC: 3 });
export const Playback = Object.freeze({ player: 0, tracker: 1 });

// A failure of the library: `text` is the system's text for the status, `detail` (when the module
// knows it) what was refused, such as the setting, its value and its range; the message is the two.
export class TarnelError extends Error {
  constructor(status, text, detail) {
    super(detail === undefined ? text : `${text}: ${detail}`);
    this.name = 'TarnelError';
    this.status = status;
    this.text = text;
    if (detail !== undefined) this.detail = detail;
  }
}

// The field types of the wasm's struct tables (struct_fields.c), and the kinds of the library's
// settings by their numbers (tarnel_setting_info.kind).
const FieldType = Object.freeze({ INT32: 0, UINT64: 1, WORD: 2 });
const kSettingKinds = ['number', 'choice', 'flag'];
// A setting given true that only means something with another set, and why: tarnel-render's rule
// (--stereo-samples needs --full-format), which the tests hold against its table of options.
const kNeeds = { stereoSamples: ['fullFormat', 'stereo samples load only in the full format'] };

export class Tarnel {
  // Loads tarnel.wasm: options.wasmModule (compiled) or options.wasmBinary (its bytes) when given,
  // else the file at options.wasmUrl, by default tarnel.wasm beside this module (read from the disk
  // under node).
  static async load(options = {}) {
    const imports = {
      env: { emscripten_notify_memory_growth: () => {} },
      wasi_snapshot_preview1: {
        proc_exit: (code) => { throw new Error(`tarnel.wasm stopped (exit ${code})`); },
      },
    };
    const instance = await WebAssembly.instantiate(await Tarnel.compile(options), imports);
    instance.exports._initialize();
    return new Tarnel(instance.exports);
  }

  // tarnel.wasm compiled, from the same options as load: what an audio worklet is handed.
  static async compile(options = {}) {
    return options.wasmModule ?? WebAssembly.compile(options.wasmBinary ?? await readWasm(options.wasmUrl));
  }

  constructor(wasm) {
    this.wasm = wasm;
    this.memory = new WasmMemory(wasm.memory);
    this.positionFields = readFieldTable(this.memory, wasm.tarnel_web_position_fields());
    this.settings = readSettingTable(this);
  }

  // "major.minor.patch" of the library.
  get version() { return this.memory.utf8(this.wasm.tarnel_version()); }

  statusText(status) { return this.memory.utf8(this.wasm.tarnel_status_text(status)); }

  // The names of the settings open() takes besides `sound`, as the library's table names them.
  get settingNames() { return [...this.settings.keys()]; }

  // The settings as tarnel_settings_init gives them.
  defaultSettings() {
    return Object.fromEntries([...this.settings].map(([name, setting]) => [name, setting.default]));
  }

  // Opens a song from its bytes (an ArrayBuffer or a typed array); settings name what differs from
  // the defaults.
  open(bytes, settings = {}) {
    if (!(bytes instanceof ArrayBuffer) && !ArrayBuffer.isView(bytes)) throw new TypeError('open takes an ArrayBuffer or a typed array');
    const data = bytes instanceof ArrayBuffer ? new Uint8Array(bytes)
                                               : new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const wasm = this.wasm;
    const settingsPointer = this.allocate(() => wasm.tarnel_web_new_settings());
    const dataPointer = wasm.malloc(Math.max(data.length, 1));
    const songPointer = wasm.malloc(kBytesPerWord);
    try {
      if (dataPointer === 0 || songPointer === 0) this.fail(Status.OUT_OF_MEMORY);
      writeSettings(this, settingsPointer, settings);
      this.memory.bytes(dataPointer, data.length).set(data);
      const status = wasm.tarnel_open_memory(dataPointer, data.length, settingsPointer, songPointer);
      if (status === Status.NO_SUCH_SUBSONG) {
        const first = this.open(bytes, { ...settings, subsong: 0 });
        first.close();
        this.fail(status, `subsong: ${settings.subsong} is outside 0..${first.subsongCount - 1}, the subsongs the song has`);
      }
      this.check(status);
      return new Song(this, this.memory.word(songPointer));
    } finally {
      wasm.free(songPointer);
      wasm.free(dataPointer);
      wasm.free(settingsPointer);
    }
  }

  check(status, detail) {
    if (status !== Status.OK) this.fail(status, detail);
  }

  fail(status, detail) {
    throw new TarnelError(status, this.statusText(status), detail);
  }

  allocate(allocator) {
    const pointer = allocator();
    if (pointer === 0) this.fail(Status.OUT_OF_MEMORY);
    return pointer;
  }
}

// A song and where its rendering stands. Frame counts are output frames from the start of the
// subsong, across passes; times are seconds at the song's rate.
export class Song {
  constructor(tarnel, pointer) {
    const wasm = tarnel.wasm;
    const memory = tarnel.memory;
    const names = (count, nameAt) => Array.from({ length: count }, (_, i) => memory.utf8(nameAt(pointer, i)));
    this.tarnel = tarnel;
    this.pointer = pointer;
    this.name = memory.utf8(wasm.tarnel_song_name(pointer));
    this.message = memory.utf8(wasm.tarnel_message(pointer));
    this.orderCount = wasm.tarnel_order_count(pointer);
    this.patternCount = wasm.tarnel_pattern_count(pointer);
    this.channelCount = wasm.tarnel_channel_count(pointer);
    this.subsongCount = wasm.tarnel_subsong_count(pointer);
    this.instrumentNames = names(wasm.tarnel_instrument_count(pointer), wasm.tarnel_instrument_name);
    this.sampleNames = names(wasm.tarnel_sample_count(pointer), wasm.tarnel_sample_name);
    this.createdWith = wasm.tarnel_created_with(pointer) >>> 0;
    this.compatibleWith = wasm.tarnel_compatible_with(pointer) >>> 0;
    this.sampleRate = wasm.tarnel_sample_rate(pointer);
    this.outputChannels = wasm.tarnel_output_channels(pointer);
    this.blockBuffer = null;
    this.renderBlock = wasm.malloc(kRenderBlockFrames * this.outputChannels * Float32Array.BYTES_PER_ELEMENT);
    this.positionPointer = wasm.tarnel_web_new_position();
    if (this.renderBlock === 0 || this.positionPointer === 0) {
      this.close();
      tarnel.fail(Status.OUT_OF_MEMORY);
    }
  }

  get instrumentCount() { return this.instrumentNames.length; }
  get sampleCount() { return this.sampleNames.length; }

  // The song's pointer in the wasm: every call on a closed song throws.
  handle() {
    if (this.pointer === 0) throw new Error('the song is closed');
    return this.pointer;
  }

  // The frames render delivers from the start, all passes (the same muted or not); Infinity when it
  // never ends. Asked of the library each time.
  get duration() {
    // A uint64_t comes out of the wasm as a signed 64-bit BigInt.
    const frames = BigInt.asUintN(64, this.tarnel.wasm.tarnel_duration_frames(this.handle()));
    const durationFrames = frames === kNoEnd ? Infinity : Number(frames);
    return { frames: durationFrames, seconds: durationFrames / this.sampleRate };
  }

  // Up to `frames` frames as floats (each the 16-bit sample / 32768 in the default sound only, the mix
  // itself in any other), interleaved; shorter only at the end of the last pass, then empty. The array
  // holds no more than the song still gives.
  render(frames) {
    const out = new Float32Array(this.framesLeftOf(frames) * this.outputChannels);
    return out.subarray(0, this.renderInto(out) * this.outputChannels);
  }

  // The same frames as signed 16-bit samples.
  renderInt16(frames) {
    const out = new Int16Array(this.framesLeftOf(frames) * this.outputChannels);
    return out.subarray(0, this.renderInto(out) * this.outputChannels);
  }

  // Of the frames asked for, those the song still gives.
  framesLeftOf(frames) {
    if (typeof frames !== 'number') throw new TypeError(`render takes a number of frames, not ${described(frames)}`);
    if (!Number.isSafeInteger(frames) || frames < 0) {
      throw new RangeError(`render takes a whole number of frames from 0 on, not ${frames}`);
    }
    return Math.min(frames, this.duration.frames - this.position().frame);
  }

  // Fills a Float32Array or an Int16Array with whole frames and returns how many. It allocates
  // nothing, as an audio callback must not.
  renderInto(target) {
    const pointer = this.handle();
    const wasm = this.tarnel.wasm;
    const asFloat = target instanceof Float32Array;
    if (!asFloat && !(target instanceof Int16Array)) throw new TypeError('renderInto takes a Float32Array or an Int16Array');
    const renderCall = asFloat ? wasm.tarnel_render_float : wasm.tarnel_render;
    const channels = this.outputChannels;
    const wanted = Math.floor(target.length / channels);
    let done = 0;
    while (done < wanted) {
      const frames = Math.min(wanted - done, kRenderBlockFrames);
      const got = renderCall(pointer, this.renderBlock, frames);
      const block = this.blockSamples(asFloat);
      const offset = done * channels;
      for (let i = 0; i < got * channels; i++) target[offset + i] = block[i];
      done += got;
      if (got < frames) break;
    }
    return done;
  }

  // The render block as samples of the type asked, viewed again only when the memory has grown.
  blockSamples(asFloat) {
    const buffer = this.tarnel.wasm.memory.buffer;
    if (this.blockBuffer !== buffer) {
      const samples = kRenderBlockFrames * this.outputChannels;
      this.blockBuffer = buffer;
      this.floatBlock = new Float32Array(buffer, this.renderBlock, samples);
      this.int16Block = new Int16Array(buffer, this.renderBlock, samples);
    }
    return asFloat ? this.floatBlock : this.int16Block;
  }

  // Moves to a time or a frame: the frames rendered from there on are those a render from the start
  // gives there. At or past the end, the song stands at its end.
  seek(seconds) {
    if (!(seconds >= 0)) this.tarnel.fail(Status.INVALID_ARGUMENT, `a seek to ${seconds} s, which is not a time from 0 on`);
    // A time past every whole number of frames (Infinity too) seeks to the last one, as far as a seek goes.
    this.seekFrame(Math.min(Math.round(seconds * this.sampleRate), Number.MAX_SAFE_INTEGER));
  }

  seekFrame(frame) {
    const pointer = this.handle();
    if (!Number.isSafeInteger(frame) || frame < 0) {
      this.tarnel.fail(Status.INVALID_ARGUMENT, `a seek to frame ${frame}, which is not a whole number from 0 on`);
    }
    this.tarnel.check(this.tarnel.wasm.tarnel_seek_frame(pointer, BigInt(frame)), `a seek to frame ${frame}`);
  }

  // Moves to the first time the subsong plays `row` of order entry `order`.
  seekOrderRow(order, row) {
    const status = this.tarnel.wasm.tarnel_seek_order_row(this.handle(), integer(this.tarnel, order, 'order'),
                                                          integer(this.tarnel, row, 'row'));
    this.tarnel.check(status, `order ${order}, row ${row}${status === Status.INVALID_ARGUMENT ? ' (orders 0..255, rows from 0)' : ''}`);
  }

  // Where the song stands, as of the next frame to be rendered.
  position() {
    const tarnel = this.tarnel;
    tarnel.check(tarnel.wasm.tarnel_get_position(this.handle(), this.positionPointer));
    const position = readFields(tarnel.memory, tarnel.positionFields, this.positionPointer);
    position.seconds = position.frame / this.sampleRate;
    return position;
  }

  // The song's loop, the first pass that the next repeats: { start, end } in frames (throws NO_LOOP when
  // the song has none).
  loopFrames() {
    const pointer = this.handle();
    const wasm = this.tarnel.wasm;
    const pair = this.tarnel.allocate(() => wasm.malloc(16));
    try {
      this.tarnel.check(wasm.tarnel_loop_frames(pointer, pair, pair + 8));
      const [start, end] = this.tarnel.memory.uint64s(pair, 2);
      return { start: Number(start), end: Number(end) };
    } finally {
      wasm.free(pair);
    }
  }

  // Mutes (or with muted false unmutes) pattern channel 0..63 from the next frame on: its sound leaves
  // the mix, its cells act as before.
  muteChannel(channel, muted = true) {
    const pointer = this.handle();
    if (typeof muted !== 'boolean') throw new TypeError(`muted takes true or false, not ${described(muted)}`);
    this.tarnel.check(this.tarnel.wasm.tarnel_mute_channel(pointer, integer(this.tarnel, channel, 'channel'), muted ? 1 : 0),
                      `channel ${channel} is outside 0..${kPatternChannels - 1}`);
  }

  // Frees the song; its names stay readable, and every other call throws after.
  close() {
    if (this.pointer === 0) return;
    const wasm = this.tarnel.wasm;
    wasm.tarnel_close(this.pointer);
    wasm.free(this.renderBlock);
    wasm.free(this.positionPointer);
    this.pointer = 0;
  }
}

// An integer argument for an int parameter; anything else is an invalid argument, not a number
// silently cut to one.
function integer(tarnel, value, name) {
  if (!Number.isInteger(value) || value < -0x80000000 || value > 0x7fffffff) {
    tarnel.fail(Status.INVALID_ARGUMENT, `${name} ${described(value)} is not a whole number that an int holds`);
  }
  return value;
}

// A value as a refusal shows it: a text in quotes.
function described(value) {
  return typeof value === 'string' ? `'${value}'` : String(value);
}

// Views of the wasm's memory, made again when the memory grows (which detaches the old buffer).
class WasmMemory {
  constructor(memory) {
    this.memory = memory;
    this.buffer = null;
  }

  get view() {
    if (this.buffer !== this.memory.buffer) {
      this.buffer = this.memory.buffer;
      this.data = new DataView(this.buffer);
    }
    return this.data;
  }

  bytes(pointer, length) { return new Uint8Array(this.memory.buffer, pointer, length); }
  uint64s(pointer, count) { return new BigUint64Array(this.memory.buffer, pointer, count); }
  word(pointer) { return this.view.getUint32(pointer, true); }

  // A text of the library: its UTF-8 bytes up to the 0, decoded here, as an audio worklet has no
  // TextDecoder. Every character the library gives lies below U+10000 (code page 437's).
  utf8(pointer) {
    if (pointer === 0) return '';
    const all = new Uint8Array(this.memory.buffer);
    const codes = [];
    for (let at = pointer; all[at] !== 0;) {
      const lead = all[at];
      const length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : 3;
      let code = length === 1 ? lead : lead & (0xff >> (length + 1));
      for (let k = 1; k < length; k++) code = (code << 6) | (all[at + k] & 0x3f);
      codes.push(code);
      at += length;
    }
    let text = '';
    for (let start = 0; start < codes.length; start += 4096) {
      text += String.fromCharCode(...codes.slice(start, start + 4096));
    }
    return text;
  }
}

// A struct table of the wasm: field name -> { offset, type }.
function readFieldTable(memory, pointer) {
  const fields = new Map();
  for (let entry = pointer; memory.word(entry) !== 0; entry += 3 * kBytesPerWord) {
    fields.set(memory.utf8(memory.word(entry)), {
      offset: memory.word(entry + kBytesPerWord),
      type: memory.word(entry + 2 * kBytesPerWord),
    });
  }
  return fields;
}

function readFields(memory, fields, pointer) {
  const values = {};
  const view = memory.view;
  for (const [name, field] of fields) {
    const at = pointer + field.offset;
    if (field.type === FieldType.INT32) values[name] = view.getInt32(at, true);
    else if (field.type === FieldType.UINT64) values[name] = Number(view.getBigUint64(at, true));
    else values[name] = view.getUint32(at, true);
  }
  return values;
}

// The library's table of settings (tarnel_setting_info) by the names open() takes, its own in camel
// case (sample_rate: sampleRate): for each its index, kind, range, default (a boolean for a flag),
// the names of a choice's values and its help.
function readSettingTable(tarnel) {
  const { wasm, memory } = tarnel;
  const fields = readFieldTable(memory, wasm.tarnel_web_setting_info_fields());
  const pointer = tarnel.allocate(() => wasm.tarnel_web_new_setting_info());
  const settings = new Map();
  try {
    for (let index = 0; index < wasm.tarnel_setting_count(); index++) {
      tarnel.check(wasm.tarnel_setting_info(index, pointer));
      const { name, help, kind, minimum, maximum, defaultValue, valueNames } = readFields(memory, fields, pointer);
      const jsName = memory.utf8(name).replace(/_([a-z])/g, (_, letter) => letter.toUpperCase());
      settings.set(jsName, {
        index, name: jsName, kind: kSettingKinds[kind], minimum, maximum, help: memory.utf8(help),
        default: kSettingKinds[kind] === 'flag' ? defaultValue !== 0 : defaultValue,
        valueNames: valueNames === 0 ? [] : Array.from({ length: maximum - minimum + 1 },
                                                       (_, i) => memory.utf8(memory.word(valueNames + i * kBytesPerWord))),
      });
    }
  } finally {
    wasm.free(pointer);
  }
  return settings;
}

// Writes the given settings over the defaults at `pointer`: first the sound that `sound` names
// ('default' or 'best'), then the others over it through the library's table. A name the table does
// not hold, or a value outside its range, is an invalid setting; a value of another type (a flag
// takes a boolean, a number a number, a choice a number or one of its names) a TypeError. Each refusal
// names the setting, its value and what it takes.
function writeSettings(tarnel, pointer, settings) {
  const { sound, ...given } = settings;
  const numbers = [];
  for (const [name, value] of Object.entries(given)) {
    if (value === undefined) continue;
    const setting = tarnel.settings.get(name);
    if (setting === undefined) {
      tarnel.fail(Status.INVALID_SETTINGS, `no setting is named ${name} (the settings: sound, ${tarnel.settingNames.join(', ')})`);
    }
    numbers.push([setting.index, settingNumber(tarnel, setting, value)]);
  }
  for (const [name, [other, why]] of Object.entries(kNeeds)) {
    if (given[name] === true && given[other] !== true) tarnel.fail(Status.INVALID_SETTINGS, `${name}: true goes with ${other}: true, as ${why}`);
  }
  if (sound !== undefined) {
    const names = Object.keys(Sound).join(', ');
    if (typeof sound !== 'string') throw new TypeError(`sound takes one of ${names}, not ${described(sound)}`);
    if (!Object.hasOwn(Sound, sound)) tarnel.fail(Status.INVALID_SETTINGS, `sound: '${sound}' is not one of ${names}`);
    tarnel.check(tarnel.wasm.tarnel_settings_sound(pointer, Sound[sound]));
  }
  for (const [index, number] of numbers) tarnel.check(tarnel.wasm.tarnel_settings_set(pointer, index, number));
}

// The library's number for a setting's value, or the refusal that names it.
function settingNumber(tarnel, { name, kind, minimum, maximum, valueNames }, value) {
  if (kind === 'flag') {
    if (typeof value !== 'boolean') throw new TypeError(`${name} takes true or false, not ${described(value)}`);
    return value ? 1 : 0;
  }
  const choices = kind === 'choice' ? ` (${valueNames.join(', ')})` : '';
  if (kind === 'choice' && typeof value === 'string') {
    if (!valueNames.includes(value)) tarnel.fail(Status.INVALID_SETTINGS, `${name}: '${value}' is not one of ${valueNames.join(', ')}`);
    return minimum + valueNames.indexOf(value);
  }
  if (typeof value !== 'number') {
    throw new TypeError(`${name} takes ${kind === 'choice' ? 'one of its names or ' : ''}a number, not ${described(value)}`);
  }
  if (!Number.isInteger(value)) tarnel.fail(Status.INVALID_SETTINGS, `${name}: ${value} is not a whole number`);
  if (value < minimum || value > maximum) tarnel.fail(Status.INVALID_SETTINGS, `${name}: ${value} is outside ${minimum}..${maximum}${choices}`);
  return value;
}
async function readWasm(url = new URL(kWasmFile, import.meta.url)) {
  const location = new URL(url, import.meta.url);
  if (location.protocol === 'file:') {
    const { readFile } = await import(/* webpackIgnore: true */ 'node:fs/promises');
    return readFile(location);
  }
  const response = await fetch(location);
  if (!response.ok) throw new Error(`${location}: ${response.status} ${response.statusText}`);
  return response.arrayBuffer();
}
