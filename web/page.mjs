// The player page (index.html): a module opened from the file input or dropped on the page, played
// through TarnelPlayer, with its position, a seek bar over its exact length, what it holds and an
// oscilloscope of the sound. Scripts and tests reach the page's state as globalThis.tarnelPage.

import { Status } from './tarnel.mjs';
import { TarnelPlayer } from './tarnel-player.mjs';

const element = (id) => document.getElementById(id);
const page = { player: null, analyser: null, bytes: null, fileName: '', song: null, seeking: false };
globalThis.tarnelPage = page;

// The settings the controls name (data-setting): a box is a flag, a control of data-kind "name" a name,
// any other an integer; one left empty is left out.
function chosenSettings() {
  const settings = {};
  for (const control of document.querySelectorAll('[data-setting]')) {
    if (control.type !== 'checkbox' && control.value === '') continue;
    const { setting, kind } = control.dataset;
    if (control.type === 'checkbox') settings[setting] = control.checked;
    else settings[setting] = kind === 'name' ? control.value : Number.parseInt(control.value, 10);
  }
  return settings;
}

// The player plays into a context of the chosen rate: a new rate takes a new player.
async function playerAt(sampleRate) {
  if (page.player?.context.sampleRate === sampleRate) return page.player;
  await page.player?.close();
  page.player = null;
  const player = await TarnelPlayer.create({ sampleRate });
  player.volume = Number(element('volume').value);
  player.addEventListener('row', (event) => showPosition(event.detail));
  player.addEventListener('statechange', (event) => showState(event.detail));
  page.analyser = player.context.createAnalyser();
  page.analyser.fftSize = 2048;
  player.output.connect(page.analyser);
  page.player = player;
  return player;
}

async function openSong() {
  const { sampleRate, ...settings } = chosenSettings();
  try {
    const player = await playerAt(sampleRate);
    showSong(await player.open(page.bytes, settings));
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
  await openSong();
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
  if (song !== null) {
    element('subsong').max = song.subsongCount - 1;
    showState('stopped');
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

function showPosition(position) {
  element('position').textContent = `order ${position.order} · pattern ${position.pattern} · row ${position.row}`;
  const duration = page.song?.duration.seconds ?? 0;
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

element('file').addEventListener('change', (event) => openFile(event.target.files[0]));
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', (event) => {
  event.preventDefault();
  openFile(event.dataTransfer.files[0]);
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
for (const control of document.querySelectorAll('[data-setting]')) {
  control.addEventListener('change', () => { if (page.bytes !== null) openSong(); });
}
drawScope();
