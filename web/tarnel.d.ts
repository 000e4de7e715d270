// Tarnel: Impulse Tracker modules (IT files) rendered to sound, libtarnel's C API in WebAssembly.

/** The C API's status codes. */
export declare const Status: Readonly<{
  OK: 0;
  NOT_AN_IT_FILE: 1;
  OLD_IMPULSE_FORMAT: 2;
  COMPRESSED_MODULE: 3;
  OLD_INSTRUMENT_FORMAT: 4;
  HEADER_TOO_SHORT: 5;
  NOT_AN_INSTRUMENT: 6;
  NOT_A_SAMPLE: 7;
  STEREO_SAMPLES: 8;
  COMPRESSED_SAMPLES: 9;
  INVALID_PATTERN: 10;
  OUT_OF_MEMORY: 11;
  CANNOT_OPEN: 12;
  CANNOT_READ: 13;
  INVALID_SETTINGS: 14;
  INVALID_ARGUMENT: 15;
  INTERNAL: 16;
  NO_SUCH_SUBSONG: 17;
  ROW_NOT_PLAYED: 18;
  NO_LOOP: 19;
  SEEK_TOO_FAR: 20;
  LOAD_BUDGET: 21;
}>;

/** The sounds that `Settings.sound` names. */
export declare const Sound: Readonly<{ default: 0; best: 1 }>;
/** How samples are read between their stored frames (`Settings.interpolation`). */
export declare const Interpolation: Readonly<{ NONE: 0; LINEAR: 1; CUBIC: 2; SINC: 3 }>;
/** The rules a song is played by (tarnel_playback), by the names `Settings.playback` takes. */
export declare const Playback: Readonly<{ player: 0; tracker: 1 }>;

/** A failure of the library: `text` is the system's text for `status`, such as "Not an IT file";
    `message` is that text, followed by `detail` when the module knows what was refused. */
export declare class TarnelError extends Error {
  readonly name: 'TarnelError';
  readonly status: number;
  readonly text: string;
  /** For a refused setting or argument: which one, its value and its range. */
  readonly detail?: string;
}

/** A setting `open` takes, as the library's table describes it (`Tarnel.settings`). */
export interface SettingInfo {
  /** The library's index of it. */
  readonly index: number;
  /** The name `Settings` gives it: the library's in camel case. */
  readonly name: string;
  /** A number in minimum..maximum, a choice of `valueNames` (minimum..maximum), or a flag (a boolean). */
  readonly kind: 'number' | 'choice' | 'flag';
  readonly minimum: number;
  readonly maximum: number;
  readonly default: number | boolean;
  readonly valueNames: readonly string[];
  /** One line of help. */
  readonly help: string;
}

/** How a song is opened and rendered; what is left out keeps its default. Each is checked against the
    library's table: a name it does not hold, or a value out of range, throws an INVALID_SETTINGS
    TarnelError naming it, its value and its range; a value of another type a TypeError. */
export interface Settings {
  /** Output frames per second, 8000..65535; default 44100. */
  sampleRate?: number;
  /** Passes after the first: 0 (default) plays the song once, -1 loops forever. */
  repeats?: number;
  /** 2 (default): interleaved stereo, left first; 1: the mixer's own mono. */
  channels?: 1 | 2;
  /** Which song of the order list, from 0 (default), the song as the player plays it. */
  subsong?: number;
  /** Load compressed and stereo samples and short patterns too (by default such a song is refused). */
  fullFormat?: boolean;
  /** A named sound, set before the settings of the sound below: 'best' (sinc, 16-bit and stereo
   *  samples, 64-frame ramps) or 'default' (the player's own). */
  sound?: keyof typeof Sound;
  /** An `Interpolation`: NONE (default, the player's), LINEAR, CUBIC, or SINC (band-limited); or its
      name: 'none', 'linear', 'cubic', 'sinc'. */
  interpolation?: 0 | 1 | 2 | 3 | 'none' | 'linear' | 'cubic' | 'sinc';
  /** Frames, 0..4096, over which volumes and pans are reached and voices fade in and out; 0 (default): none. */
  ramping?: number;
  /** Percent of the song's stereo spread, 0..200; default 100. */
  stereoSeparation?: number;
  /** Keep 16-bit samples at 16 bits (by default they are stored as 8). */
  sixteenBitSamples?: boolean;
  /** With fullFormat (true goes with fullFormat true), keep stereo samples stereo (by default they are
      mixed down). */
  stereoSamples?: boolean;
  /** The rules the song is played by: 'player' (default, its own) or 'tracker' (the tracker's that
   *  define the format: pattern delays and loops, note delays, surround, panbrello, its stereo, ...; in
   *  the full format, mixed in floating point). */
  playback?: keyof typeof Playback;
}

export interface LoadOptions {
  /** tarnel.wasm compiled already (an audio worklet is handed it this way). */
  wasmModule?: WebAssembly.Module;
  /** The bytes of tarnel.wasm (bundlers, or node reading it from elsewhere). */
  wasmBinary?: ArrayBuffer | ArrayBufferView;
  /** Where to fetch tarnel.wasm; by default beside this module (under node, read from the disk). */
  wasmUrl?: string | URL;
}

/** Where a song stands, as of the next frame to be rendered. */
export interface Position {
  /** The next frame, from the start of the subsong, across passes; `seconds` the same in time. */
  frame: number;
  seconds: number;
  /** 0 for the first. */
  pass: number;
  /** The entry of the order list, and the pattern it names. */
  order: number;
  pattern: number;
  row: number;
  /** Within the row: 0 .. speed - 1. */
  tick: number;
  /** Ticks a row. */
  speed: number;
  tempo: number;
  /** 0..128. */
  globalVolume: number;
  /** Voices sounding. */
  voices: number;
}

export interface Duration {
  /** Every frame render delivers from the start, all passes; Infinity when the song never ends. */
  frames: number;
  seconds: number;
}

/** A song open in the wasm. Every call on a closed song throws "the song is closed"; its names and
    counts stay readable. */
export declare class Song {
  /** Names as stored, in code page 437 as the DOS tracker wrote them, given as text (the library's
      UTF-8), control bytes shown as '?'. */
  readonly name: string;
  /** The song's message with its line ends as '\n'; "" when there is none. */
  readonly message: string;
  readonly orderCount: number;
  readonly patternCount: number;
  /** The pattern channels in use. */
  readonly channelCount: number;
  readonly subsongCount: number;
  readonly instrumentCount: number;
  readonly sampleCount: number;
  /** "" for each instrument of a song that plays its samples directly. */
  readonly instrumentNames: readonly string[];
  readonly sampleNames: readonly string[];
  /** Tracker versions as stored, such as 0x0214 for 2.14. */
  readonly createdWith: number;
  readonly compatibleWith: number;
  readonly sampleRate: number;
  /** Samples per frame: 2 (stereo, left first) or 1. */
  readonly outputChannels: number;
  /** The same muted or not: a mute never changes the song's course. */
  readonly duration: Duration;

  /** Up to `frames` frames as floats: each the 16-bit sample / 32768 in the default sound only, in any
      other the mix itself at that scale, neither rounded nor clipped; shorter only at the end of the
      last pass, then empty. The array holds no more than the song still gives. A RangeError for a
      number of frames that is no whole number from 0 on. */
  render(frames: number): Float32Array;
  /** The same frames as signed 16-bit samples; the two kinds may be mixed, taking frames in turn. */
  renderInt16(frames: number): Int16Array;
  /** Fills the array with whole frames and returns how many, allocating nothing. */
  renderInto(target: Float32Array | Int16Array): number;
  /** Moves to a time (rounded to the nearest frame) or a frame: what renders from there is, bit for
      bit, what a render from the start gives there. At or past the end, the song stands at its end. */
  seek(seconds: number): void;
  seekFrame(frame: number): void;
  /** Moves to the first time the subsong plays the row; throws ROW_NOT_PLAYED for one it never plays. */
  seekOrderRow(order: number, row: number): void;
  position(): Position;
  /** The song's loop in frames, a stretch that repeats exactly: the first pass whose course the next
      pass repeats, from `start` to `end` (the passes before it are the intro; it may lie past the passes
      that `repeats` renders). Throws NO_LOOP when the song has none. */
  loopFrames(): { start: number; end: number };
  /** Mutes (or unmutes) pattern channel 0..63 from the next frame on: its sound leaves the mix, its
      cells act as before. */
  muteChannel(channel: number, muted?: boolean): void;
  /** Frees the song; its names stay readable, and every other call throws after. */
  close(): void;
}

export declare class Tarnel {
  /** Loads tarnel.wasm: handed over as a module or bytes, else fetched from beside this module. */
  static load(options?: LoadOptions): Promise<Tarnel>;
  /** The library's "major.minor.patch". */
  readonly version: string;
  /** The settings `open` takes besides `sound`, by name, from the library's table. */
  readonly settings: ReadonlyMap<string, SettingInfo>;
  /** Their names. */
  readonly settingNames: string[];
  statusText(status: number): string;
  defaultSettings(): Required<Omit<Settings, 'sound'>>;
  /** Opens a song from the bytes of an IT file; throws a TarnelError when it is refused. */
  open(bytes: ArrayBuffer | ArrayBufferView, settings?: Settings): Song;
}
