// TarnelPlayer: a song played through the Web Audio API. The song lives in an AudioWorklet
// (tarnel-worklet.mjs), rendered on the audio thread; this side sends it commands and hears back the
// position, row by row. The sound goes from the worklet through a gain (the volume) to the context's
// destination; `output` is that gain, for an analyser to listen to.
//
//     const player = await TarnelPlayer.create();
//     const song = await player.open(bytes);
//     player.addEventListener('row', (event) => show(event.detail));
//     await player.play();

import { Tarnel, TarnelError } from './tarnel.mjs';

const kProcessorName = 'tarnel';

export class TarnelPlayer extends EventTarget {
  // options.context: an AudioContext to play into (by default a new one, at options.sampleRate when
  // given); options.wasmModule, wasmBinary or wasmUrl as Tarnel.load takes them; options.workletUrl,
  // by default tarnel-worklet.mjs beside this module.
  static async create(options = {}) {
    const context = options.context ?? new AudioContext(options.sampleRate ? { sampleRate: options.sampleRate } : {});
    const wasmModule = await Tarnel.compile(options);
    await context.audioWorklet.addModule(options.workletUrl ?? new URL('tarnel-worklet.mjs', import.meta.url));
    const node = new AudioWorkletNode(context, kProcessorName, {
      numberOfInputs: 0,
      numberOfOutputs: 1,
      outputChannelCount: [2],
      processorOptions: { wasmModule },
    });
    const player = new TarnelPlayer(context, node, options.context === undefined);
    await player.ready;
    return player;
  }

  constructor(context, node, ownsContext) {
    super();
    this.context = context;
    this.node = node;
    this.ownsContext = ownsContext;
    this.output = context.createGain();
    node.connect(this.output).connect(context.destination);
    this.song = null;
    this.state = 'stopped';
    this.position = null;
    this.nextId = 1;
    this.pending = new Map();
    this.ready = new Promise((resolve, reject) => { this.settleReady = { resolve, reject }; });
    node.port.onmessage = ({ data }) => this.receive(data);
  }

  // Opens a song from the bytes of an IT file at the context's rate, in place of the one open before,
  // and tells what it holds (as Song of tarnel.mjs does, without the calls); rejects with a
  // TarnelError when it is refused, and then no song is open. With keepPlace, the new song goes on
  // from the time the one before stood at, playing if it played, with no gap: a setting changed.
  async open(bytes, settings = {}, { keepPlace = false } = {}) {
    const copy = bytes instanceof ArrayBuffer ? bytes.slice(0) : bytes.slice().buffer;
    this.song = null;
    this.song = await this.request('open', { bytes: copy, settings: { ...settings, sampleRate: this.context.sampleRate },
                                             keepPlace }, [copy]);
    return this.song;
  }

  async play() {
    await this.context.resume();
    return this.request('play');
  }

  pause() { return this.request('pause'); }
  // Pauses and goes back to the start.
  stop() { return this.request('stop'); }
  seek(seconds) { return this.request('seek', { seconds }); }
  seekOrderRow(order, row) { return this.request('seekOrderRow', { order, row }); }
  muteChannel(channel, muted = true) { return this.request('mute', { channel, muted }); }
  // While on, a 'tap' event brings each block of frames the worklet sent out, with the frame it began
  // at (the same frames Song.render gives there).
  setTap(on) { return this.request('tap', { on }); }

  get volume() { return this.output.gain.value; }
  set volume(gain) { this.output.gain.value = gain; }

  // Closes the song, the worklet's node and the context the player made.
  async close() {
    if (this.song !== null) await this.request('close');
    this.song = null;
    this.node.disconnect();
    this.output.disconnect();
    if (this.ownsContext) await this.context.close();
  }

  request(type, args = {}, transfer = []) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.node.port.postMessage({ id, type, ...args }, transfer);
    });
  }

  receive(message) {
    switch (message.type) {
      case 'ready':
        this.settleReady.resolve();
        break;
      case 'loadFailed':
        this.settleReady.reject(new Error(message.message));
        break;
      case 'done':
      case 'failed': {
        const { resolve, reject } = this.pending.get(message.id);
        this.pending.delete(message.id);
        if (message.type === 'done') resolve(message.result);
        else reject(failure(message));
        break;
      }
      case 'row':
        this.position = message.position;
        this.dispatchEvent(new CustomEvent('row', { detail: message.position }));
        break;
      case 'state':
        this.state = message.state;
        this.dispatchEvent(new CustomEvent('statechange', { detail: message.state }));
        break;
      case 'tap':
        this.dispatchEvent(new CustomEvent('tap', { detail: { frame: message.frame, samples: message.samples } }));
        break;
    }
  }
}

// The worklet's failure as it was thrown there: a TarnelError with its status, or a plain Error.
function failure({ status, message, detail }) {
  if (status === undefined) return new Error(message);
  const error = new TarnelError(status, message);
  if (detail !== undefined) error.detail = detail;
  return error;
}
