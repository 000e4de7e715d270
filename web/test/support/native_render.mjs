// The frames the native tarnel-render writes for a module, read back from its WAV file: what the
// JavaScript module's frames are held against.

import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { outputFolder, renderProgram } from './environment.mjs';

const kPcm = 1;
const kFloat = 3;

// The samples of `module` rendered with tarnel-render's `options`: an Int16Array, or with --float a
// Float32Array.
export function nativeSamples(module, options = []) {
  mkdirSync(outputFolder, { recursive: true });
  const folder = mkdtempSync(join(outputFolder, 'native-'));
  try {
    const wav = join(folder, 'render.wav');
    execFileSync(renderProgram, [...options, '-o', wav, module], { stdio: ['ignore', 'ignore', 'pipe'] });
    return waveSamples(readFileSync(wav));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// The data chunk of a WAV file as samples of the format its fmt chunk names.
function waveSamples(file) {
  let format = null;
  for (let at = 12; at + 8 <= file.length;) {
    const id = file.toString('latin1', at, at + 4);
    const size = file.readUInt32LE(at + 4);
    const body = file.subarray(at + 8, at + 8 + size);
    if (id === 'fmt ') format = body.readUInt16LE(0);
    if (id === 'data') {
      const bytes = new Uint8Array(body).buffer;  // a copy, aligned for the typed array
      if (format === kPcm) return new Int16Array(bytes);
      if (format === kFloat) return new Float32Array(bytes);
      throw new Error(`WAV format ${format}`);
    }
    at += 8 + size + (size & 1);
  }
  throw new Error('no data chunk in the WAV file');
}
