// The player page (index.html): a module opened from the file input or dropped on the page, played
// through TarnelPlayer, with its position, a seek bar over its exact length, what it holds and an
// oscilloscope of the sound. The settings' controls take their ranges from the library's table; a
// value out of range is refused at its control, and a setting changed applies at once, the song going
// on from where it stood. Scripts and tests reach the page's state as globalThis.tarnelPage.

import { Status, Tarnel } from './tarnel.mjs';
import { TarnelPlayer } from './tarnel-player.mjs';

const element = (id) => document.getElementById(id);
const settingControls = () => [...document.querySelectorAll('[data-setting]')];
// The wasm, fetched and compiled once: for the players' worklets, and the page's own Tarnel.
const wasmModule = await Tarnel.compile();
const page = {
  player: null, analyser: null, bytes: null, fileName: '', song: null, seeking: false,
  // The library's table of settings, read from a Tarnel of the page's own.
  settings: (await Tarnel.load({ wasmModule })).settings,
  // What the controls ask for runs in turn: a song opened again, sought and played.
  work: Promise.resolve(),
};
globalThis.tarnelPage = page;

// A number control's range: its setting's, the subsong's up to the song's last.
function rangeOf(control) {
  const { minimum, maximum } = page.settings.get(control.dataset.setting);
  const last = control.dataset.setting === 'subsong' && page.song !== null ? page.song.subsongCount - 1 : maximum;
  return { minimum, maximum: Math.min(maximum, last) };
}

// What a control asks for: a box a flag, a control of data-kind "name" a name, any other a whole
// number in its range; one left empty is left out. { refusal } names the control, the value and the
// range.
function readControl(control) {
  if (control.type === 'checkbox') return { value: control.checked };
  if (control.dataset.kind === 'name') return { value: control.value };
  if (control.value === '' && !control.validity.badInput) return {};
  const { minimum, maximum } = rangeOf(control);
  const value = Number(control.value);
  if (control.value === '' || !Number.isInteger(value) || value < minimum || value > maximum) {
    const label = control.labels[0].firstChild.textContent.trim();
    return { refusal: `${label}: ${control.value || 'that'} is not a whole number from ${minimum} to ${maximum}` };
  }
  return { value };
}

// The settings the controls name (data-setting), or null after the first refusal, shown at its control.
function chosenSettings() {
  const settings = {};
  let refusal = '';
  for (const control of settingControls()) {
    const read = readControl(control);
    if (read.refusal === undefined) control.removeAttribute('aria-invalid');
    else control.setAttribute('aria-invalid', 'true');
    refusal ||= read.refusal ?? '';
    if (read.value !== undefined) settings[control.dataset.setting] = read.value;
  }
  element('setting-error').textContent = refusal;
  element('setting-error').hidden = refusal === '';
  return refusal === '' ? settings : null;
}

// The player plays into a context of the chosen rate: a new rate takes a new player.
async function playerAt(sampleRate) {
  if (page.player?.context.sampleRate === sampleRate) return page.player;
  await page.player?.close();
  page.player = null;
  const player = await TarnelPlayer.create({ sampleRate, wasmModule });
  player.volume = Number(element('volume').value);
  player.addEventListener('row', (event) => showPosition(event.detail));
  player.addEventListener('statechange', (event) => showState(event.detail));
  page.analyser = player.context.createAnalyser();
  page.analyser.fftSize = 2048;
  player.output.connect(page.analyser);
  page.player = player;
  return player;
}

async function openSong(settingsChosen, keepPlace = false) {
  const { sampleRate, ...settings } = settingsChosen;
  page.song = null;
  try {
    const player = await playerAt(sampleRate);
    showSong(await player.open(page.bytes, settings, { keepPlace }));
    showError('');
  } catch (error) {
    showSong(null);
    const hint = error.status === Status.COMPRESSED_SAMPLES || error.status === Status.STEREO_SAMPLES
      ? ' (tick “Compressed and stereo samples” to load it)' : '';
    showError(`${page.fileName}: ${error.message}${hint}`);
  }
}

async function openFile(file) {
  if (file === undefined) return;
  page.fileName = file.name;
  page.bytes = new Uint8Array(await file.arrayBuffer());
  element('subsong').value = '0';  // the subsongs are the file's own
  const settings = chosenSettings();
  if (settings !== null) await openSong(settings);
}

// A setting changed: the song opened again with it, from where it stood (another subsong from its
// start), playing on if it played. The worklet does it at once; a new rate takes a new player, which
// goes on from where the last row shown stood.
async function applySetting(control) {
  const settings = chosenSettings();
  if (settings === null || page.bytes === null) return;
  const { state, position } = page.player ?? {};
  const keepPlace = control.dataset.setting !== 'subsong';
  const samePlayer = page.player?.context.sampleRate === settings.sampleRate;
  await openSong(settings, keepPlace && samePlayer);
  if (page.song === null || (keepPlace && samePlayer)) return;
  if (keepPlace && position) await page.player.seek(position.seconds);
  if (state === 'playing') await page.player.play();
}

function showError(text) {
  element('error').textContent = text;
  element('error').hidden = text === '';
}

function showSong(song) {
  page.song = song;
  element('song-name').textContent = song === null ? 'No song' : song.name || '(no name)';
  element('song-facts').textContent = song === null ? '' : [
    counted(song.orderCount, 'order'), counted(song.patternCount, 'pattern'), counted(song.channelCount, 'channel'),
    counted(song.instrumentNames.length, 'instrument'), counted(song.sampleNames.length, 'sample'),
    counted(song.subsongCount, 'subsong'), `made with ${trackerVersion(song.createdWith)}`,
  ].join(' · ');
  element('message').textContent = song?.message ?? '';
  showNames(element('instruments'), song?.instrumentNames ?? []);
  showNames(element('samples'), song?.sampleNames ?? []);
  const seek = element('seek');
  const endless = song === null || !Number.isFinite(song.duration.seconds);
  seek.disabled = endless;
  seek.max = endless ? 0 : song.duration.seconds;
  seek.value = 0;
  for (const id of ['play', 'pause', 'stop']) element(id).disabled = song === null;
  element('subsong').max = rangeOf(element('subsong')).maximum;
  if (song !== null) {
    showState(page.player.state);
    showPosition(page.player.position);
  } else {
    element('position').textContent = 'order – · pattern – · row –';
    element('time').textContent = '';
  }
}

function showNames(list, names) {
  list.replaceChildren(...names.map((name) => {
    const item = document.createElement('li');
    item.textContent = name;
    return item;
  }));
}

// The position, and the time against the length of the song now open (none while one opens).
function showPosition(position) {
  element('position').textContent = `order ${position.order} · pattern ${position.pattern} · row ${position.row}`;
  if (page.song === null) return;
  const duration = page.song.duration.seconds;
  element('time').textContent = `${clock(position.seconds)} / ${Number.isFinite(duration) ? clock(duration) : 'endless'}`;
  if (!page.seeking) element('seek').value = position.seconds;
}

function showState(state) {
  element('play').disabled = state === 'playing';
  element('pause').disabled = state !== 'playing';
  element('stop').disabled = false;
  document.body.dataset.state = state;
}

function counted(count, thing) {
  return `${count} ${thing}${count === 1 ? '' : 's'}`;
}

// 0x0214 as "IT 2.14".
function trackerVersion(version) {
  return `IT ${(version >> 8).toString(16)}.${(version & 0xff).toString(16).padStart(2, '0')}`;
}

function clock(seconds) {
  const minutes = Math.floor(seconds / 60);
  return `${minutes}:${(seconds - minutes * 60).toFixed(1).padStart(4, '0')}`;
}

// The oscilloscope: the last 2048 samples of the output, drawn at every frame of the screen.
function drawScope() {
  const canvas = element('scope');
  const context2d = canvas.getContext('2d');
  const samples = new Float32Array(2048);
  const draw = () => {
    context2d.clearRect(0, 0, canvas.width, canvas.height);
    context2d.beginPath();
    if (page.analyser !== null) page.analyser.getFloatTimeDomainData(samples);
    for (let i = 0; i < samples.length; i++) {
      const x = (i / (samples.length - 1)) * canvas.width;
      const y = (0.5 - samples[i] / 2) * canvas.height;
      if (i === 0) context2d.moveTo(x, y);
      else context2d.lineTo(x, y);
    }
    context2d.strokeStyle = getComputedStyle(canvas).color;
    context2d.stroke();
    requestAnimationFrame(draw);
  };
  requestAnimationFrame(draw);
}

// Runs what a control asks for after what came before it.
function inTurn(action) {
  page.work = page.work.then(action);
}

// The number controls take their settings' ranges.
for (const control of settingControls()) {
  if (control.type !== 'number') continue;
  const { minimum, maximum } = rangeOf(control);
  Object.assign(control, { min: minimum, max: maximum, step: 1 });
}

element('file').addEventListener('change', (event) => inTurn(() => openFile(event.target.files[0])));
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', (event) => {
  event.preventDefault();
  inTurn(() => openFile(event.dataTransfer.files[0]));
});
element('play').addEventListener('click', () => page.player.play());
element('pause').addEventListener('click', () => page.player.pause());
element('stop').addEventListener('click', () => page.player.stop());
element('volume').addEventListener('input', (event) => {
  if (page.player !== null) page.player.volume = Number(event.target.value);
});
element('seek').addEventListener('input', () => { page.seeking = true; });
element('seek').addEventListener('change', async (event) => {
  await page.player.seek(Number(event.target.value));
  page.seeking = false;
});
for (const control of settingControls()) control.addEventListener('change', () => inTurn(() => applySetting(control)));
drawScope();
