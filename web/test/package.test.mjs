// The package: `npm pack` in build-web/dist/ makes a tarball of what package.json names; installed
// into a fresh project (offline: it needs nothing else), `tarnel` loads its wasm from beside itself
// and renders, and `tarnel/player` and the worklet resolve through its exports.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { distFolder, fixturePath, outputFolder } from './support/environment.mjs';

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

test('npm pack makes a package that installs and works', () => {
  mkdirSync(outputFolder, { recursive: true });
  const folder = mkdtempSync(join(outputFolder, 'package-'));
  try {
    const [packed] = JSON.parse(execFileSync('npm', ['pack', '--json', '--pack-destination', folder],
                                             { cwd: distFolder, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] }));
    assert.deepEqual(packed.files.map((file) => file.path).sort(), kPackedFiles);
    const project = join(folder, 'project');
    mkdirSync(project);
    writeFileSync(join(project, 'package.json'), JSON.stringify({ name: 'uses-tarnel', private: true, type: 'module' }));
    writeFileSync(join(project, 'use.mjs'), kUse);
    execFileSync('npm', ['install', '--offline', '--no-audit', '--no-fund', join(folder, packed.filename)],
                 { cwd: project, stdio: ['ignore', 'ignore', 'pipe'] });
    const used = JSON.parse(execFileSync(process.execPath, ['use.mjs', fixturePath('song.it')], { cwd: project, encoding: 'utf8' }));
    const installed = join(project, 'node_modules', 'tarnel');
    assert.deepEqual(used, {
      name: 'looping song', samples: 2000, player: 'function',
      worklet: pathToFileURL(join(installed, 'tarnel-worklet.mjs')).href, wasm: pathToFileURL(join(installed, 'tarnel.wasm')).href,
    });
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
