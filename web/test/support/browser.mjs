// The system's chromium, headless, driven by puppeteer-core (which brings no browser of its own), and
// the page's folder served on 127.0.0.1 by python3's http.server, as a user serves it.

import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

// CHROMIUM names the browser; else the chromium found on the PATH.
export function chromiumPath() {
  return process.env.CHROMIUM ?? execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
}

// Started with a profile of its own, without the network services this machine has no network for;
// as root only, without the sandbox, which refuses to start as root.
export async function launchChromium() {
  const profile = mkdtempSync(join(tmpdir(), 'tarnel-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
    '--autoplay-policy=no-user-gesture-required',
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: true, args,
                                           ignoreDefaultArgs: ['--mute-audio'] });
  return {
    browser,
    async close() {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// `python3 -m http.server` in `folder` on a free port of 127.0.0.1; its address, and how to stop it.
export async function serveFolder(folder) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '0'], {
    cwd: folder, stdio: ['ignore', 'pipe', 'pipe'],
  });
  const port = await new Promise((resolve, reject) => {
    let said = '';
    server.stdout.on('data', (chunk) => {
      said += chunk;
      const match = /port (\d+)/.exec(said);
      if (match) resolve(Number(match[1]));
    });
    server.on('exit', (code) => reject(new Error(`http.server ended (${code}) before serving: ${said}`)));
  });
  return {
    url: `http://127.0.0.1:${port}/`,
    stop() { server.kill(); },
  };
}
