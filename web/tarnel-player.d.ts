// TarnelPlayer: a song played through an AudioWorklet, rendered on the audio thread.

import type { Duration, LoadOptions, Position, Settings } from './tarnel.js';

export type PlayerState = 'playing' | 'paused' | 'stopped' | 'ended';

export interface PlayerOptions extends LoadOptions {
  /** The context to play into; by default the player makes one (at `sampleRate` when given). */
  context?: BaseAudioContext;
  sampleRate?: number;
  /** Where tarnel-worklet.mjs is; by default beside tarnel-player.mjs. */
  workletUrl?: string | URL;
}

/** What an opened song holds, as Song tells it. */
export interface SongInfo {
  name: string;
  message: string;
  orderCount: number;
  patternCount: number;
  channelCount: number;
  subsongCount: number;
  instrumentNames: string[];
  sampleNames: string[];
  createdWith: number;
  compatibleWith: number;
  sampleRate: number;
  outputChannels: number;
  duration: Duration;
}

export interface TapDetail {
  /** The song's frame the block begins at. */
  frame: number;
  /** The frames sent out, interleaved as the song renders them. */
  samples: Float32Array;
}

export interface TarnelPlayerEventMap {
  /** Whenever the row changes, and after each command that moves the song. */
  row: CustomEvent<Position>;
  statechange: CustomEvent<PlayerState>;
  tap: CustomEvent<TapDetail>;
}

export declare class TarnelPlayer extends EventTarget {
  static create(options?: PlayerOptions): Promise<TarnelPlayer>;
  readonly context: BaseAudioContext;
  /** The gain the sound goes through to the destination: connect an analyser to it. */
  readonly output: GainNode;
  readonly state: PlayerState;
  /** The song open, or null. */
  readonly song: SongInfo | null;
  /** The last position the worklet told, or null. */
  readonly position: Position | null;
  /** The gain of the output, 1 by default. */
  volume: number;

  /** Opens a song at the context's rate (settings.sampleRate is the context's), in place of the one
      open before, which is closed even when the new one is refused (rejected with a TarnelError). With
      `keepPlace`, the new song goes on from the time the one before stood at, playing if it played: a
      setting changed while a song plays. */
  open(bytes: ArrayBuffer | ArrayBufferView, settings?: Settings, options?: { keepPlace?: boolean }): Promise<SongInfo>;
  /** Resumes the context and plays from where the song stands (from the start after its end). */
  play(): Promise<void>;
  pause(): Promise<void>;
  /** Pauses and goes back to the start. */
  stop(): Promise<void>;
  seek(seconds: number): Promise<void>;
  seekOrderRow(order: number, row: number): Promise<void>;
  muteChannel(channel: number, muted?: boolean): Promise<void>;
  /** While on, 'tap' events bring the frames the worklet sent out. */
  setTap(on: boolean): Promise<void>;
  close(): Promise<void>;

  addEventListener<K extends keyof TarnelPlayerEventMap>(type: K,
      listener: (event: TarnelPlayerEventMap[K]) => void, options?: boolean | AddEventListenerOptions): void;
  addEventListener(type: string, listener: EventListenerOrEventListenerObject | null,
      options?: boolean | AddEventListenerOptions): void;
}
