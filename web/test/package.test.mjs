// The package: `npm pack` in build-web/dist/ makes a tarball of what package.json names; installed
// into a fresh project (offline: it needs nothing else), `tarnel` loads its wasm from beside itself
// and renders, `tarnel/player` and the worklet resolve through its exports, and TypeScript, strict,
// takes a use of both through their declarations and refuses misuses.

import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { mkdirSync, mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { distFolder, fixturePath, outputFolder } from './support/environment.mjs';
import { freshProject, packPackage } from './support/package.mjs';

const kPackedFiles = ['README.md', 'package.json', 'tarnel-player.d.ts', 'tarnel-player.mjs', 'tarnel-worklet.mjs',
                      'tarnel.d.ts', 'tarnel.mjs', 'tarnel.wasm'];

// What the fresh project runs: the song's name and frames, and where the other exports lead.
const kUse = `
import { readFileSync } from 'node:fs';
import { Tarnel } from 'tarnel';
import { TarnelPlayer } from 'tarnel/player';
const tarnel = await Tarnel.load();
const song = tarnel.open(readFileSync(process.argv[2]));
console.log(JSON.stringify({
  name: song.name,
  samples: song.render(1000).length,
  player: typeof TarnelPlayer.create,
  worklet: import.meta.resolve('tarnel/tarnel-worklet.mjs'),
  wasm: import.meta.resolve('tarnel/tarnel.wasm'),
}));
`;

// The same in TypeScript, as a program that uses the package sees its declarations; each line after
// @ts-expect-error must be refused, which it is not if the declarations say nothing.
const kTypedUse = `
import { Status, Tarnel, TarnelError, type Position, type Settings, type Song } from 'tarnel';
import { TarnelPlayer, type PlayerState, type SongInfo } from 'tarnel/player';

export async function render(bytes: Uint8Array): Promise<number> {
  const tarnel: Tarnel = await Tarnel.load({ wasmBinary: bytes });
  const settings: Settings = { sampleRate: 48000, repeats: -1, channels: 1, subsong: 0, fullFormat: true,
                               interpolation: 'cubic', playback: 'tracker' };
  const most: number | undefined = tarnel.settings.get('ramping')?.maximum;
  const song: Song = tarnel.open(bytes, settings);
  const floats: Float32Array = song.render(128);
  const samples: Int16Array = song.renderInt16(128);
  const got: number = song.renderInto(new Float32Array(256));
  song.seek(1.5);
  song.seekOrderRow(0, 0);
  song.muteChannel(3, false);
  const position: Position = song.position();
  const loop: { start: number; end: number } = song.loopFrames();
  const names: readonly string[] = song.instrumentNames;
  song.close();
  // @ts-expect-error: frames are a number
  song.render('128');
  // @ts-expect-error: no such setting
  tarnel.open(bytes, { sampleRat: 44100 });
  // @ts-expect-error: a flag is a boolean
  tarnel.open(bytes, { fullFormat: 1 });
  try {
    tarnel.open(bytes);
  } catch (error) {
    if (error instanceof TarnelError && error.status === Status.NOT_AN_IT_FILE) return error.text.length;
  }
  return floats.length + samples.length + got + position.frame + position.row + loop.end + names.length +
         song.duration.seconds + (most ?? 0);
}

export async function play(bytes: ArrayBuffer): Promise<PlayerState> {
  const player = await TarnelPlayer.create({ sampleRate: 44100 });
  const info: SongInfo = await player.open(bytes, { repeats: 1 });
  await player.open(bytes, { repeats: 2 }, { keepPlace: true });
  player.addEventListener('row', (event) => { const row: number = event.detail.row; void row; });
  player.addEventListener('tap', (event) => { const first: number = event.detail.frame; void first; });
  player.volume = 0.5;
  await player.play();
  await player.seek(info.duration.seconds / 2);
  await player.pause();
  await player.stop();
  // @ts-expect-error: a time is a number
  await player.seek('1');
  return player.state;
}
`;

// The most the wasm may weigh, every feature in: what a page fetches before it plays.
const kMostWasmBytes = 200000;

test('the wasm weighs less than 200,000 bytes', () => {
  const { size } = statSync(join(distFolder, 'tarnel.wasm'));
  assert.ok(size < kMostWasmBytes, `tarnel.wasm is ${size} bytes`);
});

// TypeScript's compiler, of the tests' own packages.
const kCompiler = join(dirname(createRequire(import.meta.url).resolve('typescript/package.json')), 'bin', 'tsc');

test('npm pack makes a package that installs and works', () => {
  mkdirSync(outputFolder, { recursive: true });
  const folder = mkdtempSync(join(outputFolder, 'package-'));
  try {
    const { tarball, files } = packPackage(folder);
    assert.deepEqual(files, kPackedFiles);
    const project = freshProject(folder);
    writeFileSync(join(project, 'use.mjs'), kUse);
    execFileSync('npm', ['install', '--offline', '--no-audit', '--no-fund', tarball], { cwd: project, stdio: ['ignore', 'ignore', 'pipe'] });
    const used = JSON.parse(execFileSync(process.execPath, ['use.mjs', fixturePath('song.it')], { cwd: project, encoding: 'utf8' }));
    const installed = join(project, 'node_modules', 'tarnel');
    assert.deepEqual(used, {
      name: 'looping song', samples: 2000, player: 'function',
      worklet: pathToFileURL(join(installed, 'tarnel-worklet.mjs')).href, wasm: pathToFileURL(join(installed, 'tarnel.wasm')).href,
    });
    writeFileSync(join(project, 'use.ts'), kTypedUse);
    const checked = spawnSync(process.execPath, [kCompiler, '--noEmit', '--strict', '--target', 'es2022', '--module', 'nodenext',
                                                 '--moduleResolution', 'nodenext', '--lib', 'es2022,dom',
                                                 'use.ts'], { cwd: project, encoding: 'utf8' });
    assert.equal(checked.status, 0, `tsc: ${checked.stdout}${checked.stderr}`);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
