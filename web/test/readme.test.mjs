// The package README's examples (web/README.md), taken from it and run as a reader runs them, so that
// they cannot rot: its npm step installs the tarball npm pack makes into a fresh project, where the
// rendering example runs under node; the playing example runs on a page of its own in headless
// chromium, the package's files served beside it and its imports mapped to them. Each plays a
// fixture song as song.it. An example that no row names, or a row that names no example, fails.

import assert from 'node:assert/strict';
import { execSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchChromium, serveFolder } from './support/browser.mjs';
import { checkoutFolder, distFolder, fixturePath, outputFolder } from './support/environment.mjs';
import { freshProject, packPackage } from './support/package.mjs';

// Every fenced example with a language, by the line it begins with, and how it runs.
const kExamples = {
  'npm install path/to/tarnel-VERSION.tgz': 'npm',
  "import { readFile } from 'node:fs/promises';": 'node',
  "import { TarnelPlayer } from 'tarnel/player';": 'browser',
};
// The package's files that a page loads.
const kPageFiles = ['tarnel.mjs', 'tarnel.wasm', 'tarnel-player.mjs', 'tarnel-worklet.mjs'];

const readme = readFileSync(join(checkoutFolder, 'web', 'README.md'), 'utf8');
const examples = [...readme.matchAll(/^```([a-z]+)\n(.*?)^```$/gms)].map(([, language, text]) => ({
  language, text, how: kExamples[Object.keys(kExamples).find((start) => text.startsWith(start))],
}));
const example = (how) => examples.find((found) => found.how === how).text;

test('every example of the README has its row, and every row its example', () => {
  assert.deepEqual(examples.filter(({ how }) => how === undefined).map(({ text }) => text.split('\n')[0]), []);
  assert.deepEqual(examples.map(({ how }) => how).sort(), Object.values(kExamples).sort());
});

describe('the examples run', { timeout: 120000 }, () => {
  let folder;
  before(() => {
    mkdirSync(outputFolder, { recursive: true });
    folder = mkdtempSync(join(outputFolder, 'readme-'));
  });
  after(() => rmSync(folder, { recursive: true, force: true }));

  test('installed with npm as it says, the rendering example runs under node', () => {
    const { tarball } = packPackage(folder);
    const project = freshProject(folder);
    execSync(example('npm').replace('path/to/tarnel-VERSION.tgz', tarball), { cwd: project, stdio: ['ignore', 'ignore', 'pipe'] });
    copyFileSync(fixturePath('song.it'), join(project, 'song.it'));
    writeFileSync(join(project, 'example.mjs'), example('node'));
    const said = execSync(`${JSON.stringify(process.execPath)} example.mjs`, { cwd: project, encoding: 'utf8' });
    assert.match(said, /^looping song [0-9.]+ \[\]\n/);
    assert.match(said, /frame: [0-9]+/);
    assert.match(said, /Invalid settings: sampleRate: 100 is outside 8000\.\.65535\n$/);
  });

  test('the playing example plays on a page, row after row', async () => {
    const site = join(folder, 'site');
    mkdirSync(site);
    for (const file of kPageFiles) copyFileSync(join(distFolder, file), join(site, file));
    copyFileSync(fixturePath('song.it'), join(site, 'song.it'));
    const imports = { imports: { tarnel: './tarnel.mjs', 'tarnel/player': './tarnel-player.mjs' } };
    writeFileSync(join(site, 'index.html'), `<!doctype html><meta charset="utf-8"><link rel="icon" href="data:,">
<script type="importmap">${JSON.stringify(imports)}</script>
<script type="module">
${example('browser')}
</script>`);
    const server = await serveFolder(site);
    const chromium = await launchChromium();
    try {
      const page = await chromium.browser.newPage();
      const rows = [];
      const failures = [];
      page.on('console', (message) => (message.type() === 'error' ? failures : rows).push(message.text()));
      page.on('pageerror', (error) => failures.push(error.message));
      const played = new Promise((resolve) => {
        page.on('console', (message) => { if (/^0 [1-9]/.test(message.text())) resolve(); });
      });
      await page.goto(server.url);
      await played;
      assert.deepEqual(failures, []);
      assert.equal(rows[0], '0 0', 'the first row, then the rows as they play');
    } finally {
      await chromium.close();
      server.stop();
    }
  });
});
