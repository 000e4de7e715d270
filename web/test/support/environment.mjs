// Where the web tests find what they test and what they hold it against. scripts/web-test sets each;
// the defaults are the folders it uses.
//   TARNEL_WEB_DIST    the deliverable: build-web/dist/
//   TARNEL_RENDER      the native tarnel-render: build-test/tools/tarnel-render
//   TARNEL_FIXTURES    the songs of the C API's and the web's fixture makers: build-web/test-output/fixtures
//   TARNEL_TEST_OUTPUT what the tests leave (the page's screenshot, native renders): build-web/test-output
//   TARNEL_MODULES     real modules: ../shared/modules beside the project

import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const top = fileURLToPath(new URL('../../..', import.meta.url));

// The project's own files, for the tables the tests hold the module against.
export const checkoutFolder = top;

export const distFolder = resolve(process.env.TARNEL_WEB_DIST ?? join(top, 'build-web/dist'));
export const renderProgram = resolve(process.env.TARNEL_RENDER ?? join(top, 'build-test/tools/tarnel-render'));
export const outputFolder = resolve(process.env.TARNEL_TEST_OUTPUT ?? join(top, 'build-web/test-output'));
export const fixturesFolder = resolve(process.env.TARNEL_FIXTURES ?? join(outputFolder, 'fixtures'));
export const modulesFolder = resolve(process.env.TARNEL_MODULES ?? join(top, '../shared/modules'));

export function fixturePath(name) {
  return join(fixturesFolder, name);
}

export function fixtureBytes(name) {
  return readFileSync(fixturePath(name));
}

// The module as it ships, from the deliverable's folder.
export function shippedModule() {
  return import(pathToFileURL(join(distFolder, 'tarnel.mjs')));
}

// Its wasm loaded, handed over as bytes.
export async function loadTarnel() {
  const { Tarnel } = await shippedModule();
  return Tarnel.load({ wasmBinary: readFileSync(join(distFolder, 'tarnel.wasm')) });
}

// The real modules' paths, or the reason there are none.
export function realModules() {
  if (!existsSync(modulesFolder)) return { skip: `no real modules: ${modulesFolder} is missing (TARNEL_MODULES names another folder)` };
  const paths = readdirSync(modulesFolder).filter((name) => name.toLowerCase().endsWith('.it')).sort()
    .map((name) => join(modulesFolder, name));
  if (paths.length === 0) return { skip: `no real modules: ${modulesFolder} holds no .it file` };
  return { paths };
}
