// The audio side of TarnelPlayer (tarnel-player.mjs): a processor in the AudioWorkletGlobalScope that
// owns the song and renders it there, so nothing the page's thread does can hold the sound up.
//
// Messages from the player: { id, type, ...arguments } for each command below, answered by
// { type: 'done', id, result } or { type: 'failed', id, status, message, detail }. Unasked: 'ready'
// once the wasm is instantiated, 'row' with the position whenever the row changes (and after each
// command that moves it), 'state' with the playing state, and 'tap' with the frames sent out while the
// player taps them.

import { Tarnel } from './tarnel.mjs';

// The frames of one render quantum, unless the context says otherwise.
const kQuantumFrames = 128;

class TarnelProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.song = null;
    this.state = 'stopped';
    this.tapping = false;
    this.shownRow = null;
    this.block = new Float32Array(0);
    const loaded = Tarnel.load({ wasmModule: options.processorOptions.wasmModule });
    loaded.then(() => this.port.postMessage({ type: 'ready' }),
                (error) => this.port.postMessage({ type: 'loadFailed', message: String(error) }));
    // Commands run in the order they came, each once the wasm is there.
    this.port.onmessage = ({ data }) => loaded.then((tarnel) => this.answer(tarnel, data));
  }

  answer(tarnel, { id, type, ...args }) {
    try {
      const result = this.command(tarnel, type, args);
      this.port.postMessage({ type: 'done', id, result });
    } catch (error) {
      this.port.postMessage({ type: 'failed', id, status: error.status, message: error.message, detail: error.detail });
    }
  }

  command(tarnel, type, args) {
    if (type === 'open') return this.open(tarnel, args.bytes, args.settings, args.keepPlace);
    if (type === 'tap') {
      this.tapping = args.on;
      return undefined;
    }
    if (this.song === null) throw new Error(`${type}: no song is open`);
    switch (type) {
      case 'play':
        if (this.state === 'ended') this.song.seekFrame(0);
        this.setState('playing');
        break;
      case 'pause':
        if (this.state === 'playing') this.setState('paused');
        break;
      case 'stop':
        this.song.seekFrame(0);
        this.setState('stopped');
        break;
      case 'seek':
        this.song.seek(args.seconds);
        if (this.state === 'ended') this.setState('paused');
        break;
      case 'seekOrderRow':
        this.song.seekOrderRow(args.order, args.row);
        if (this.state === 'ended') this.setState('paused');
        break;
      case 'mute':
        this.song.muteChannel(args.channel, args.muted);
        break;
      case 'close':
        this.song.close();
        this.song = null;
        this.setState('stopped');
        return undefined;
      default:
        throw new Error(`unknown command ${type}`);
    }
    this.showRow(true);
    return undefined;
  }

  // The song open before is closed first: after a refused file there is none. With keepPlace, the new
  // song goes on from the time the one before stood at, playing if it played.
  open(tarnel, bytes, settings, keepPlace) {
    const place = keepPlace && this.song !== null ? this.song.position().seconds : 0;
    const playOn = keepPlace && this.state === 'playing';
    this.song?.close();
    this.song = null;
    this.setState('stopped');
    const song = tarnel.open(bytes, settings);
    this.song = song;
    if (place > 0) song.seek(place);
    this.block = new Float32Array(kQuantumFrames * song.outputChannels);
    if (playOn) this.setState('playing');
    this.showRow(true);
    return {
      name: song.name, message: song.message, orderCount: song.orderCount, patternCount: song.patternCount,
      channelCount: song.channelCount, subsongCount: song.subsongCount, instrumentNames: song.instrumentNames,
      sampleNames: song.sampleNames, createdWith: song.createdWith, compatibleWith: song.compatibleWith,
      sampleRate: song.sampleRate, outputChannels: song.outputChannels, duration: song.duration,
    };
  }

  setState(state) {
    if (state === this.state) return;
    this.state = state;
    this.port.postMessage({ type: 'state', state });
  }

  // Tells the player the position when the row has changed since it was last told, or always.
  showRow(always) {
    const position = this.song.position();
    const shown = this.shownRow;
    if (always || shown === null || shown.row !== position.row || shown.order !== position.order ||
        shown.pass !== position.pass) {
      this.shownRow = position;
      this.port.postMessage({ type: 'row', position });
    }
  }

  // The audio thread's callback: it renders into the block made when the song opened (made again only
  // if the quantum is not the usual one), and allocates nothing else but the messages it posts.
  process(inputs, outputs) {
    const channels = outputs[0];
    if (this.song === null || this.state !== 'playing') return true;
    const frames = channels[0].length;
    const songChannels = this.song.outputChannels;
    if (this.block.length !== frames * songChannels) this.block = new Float32Array(frames * songChannels);
    const firstFrame = this.tapping ? this.song.position().frame : 0;
    const got = this.song.renderInto(this.block);
    for (let c = 0; c < channels.length; c++) {
      const out = channels[c];
      const from = Math.min(c, songChannels - 1);
      for (let i = 0; i < got; i++) out[i] = this.block[i * songChannels + from];
      out.fill(0, got);
    }
    if (this.tapping && got > 0) this.tap(channels, firstFrame, got, songChannels);
    if (got < frames) this.setState('ended');
    this.showRow(false);
    return true;
  }

  // The frames as they went out, read back from the output channels, interleaved as the song renders.
  tap(channels, firstFrame, frames, songChannels) {
    const samples = new Float32Array(frames * songChannels);
    for (let c = 0; c < songChannels; c++) {
      for (let i = 0; i < frames; i++) samples[i * songChannels + c] = channels[c][i];
    }
    this.port.postMessage({ type: 'tap', frame: firstFrame, samples }, [samples.buffer]);
  }
}

registerProcessor('tarnel', TarnelProcessor);
