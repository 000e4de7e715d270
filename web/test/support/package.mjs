// The package as `npm pack` makes it in build-web/dist/, and a fresh project to install it into.

import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { distFolder } from './environment.mjs';

// Packs the package into `folder`: the tarball's path, and the files it holds.
export function packPackage(folder) {
  const [packed] = JSON.parse(execFileSync('npm', ['pack', '--json', '--pack-destination', folder],
                                           { cwd: distFolder, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] }));
  return { tarball: join(folder, packed.filename), files: packed.files.map((file) => file.path).sort() };
}

// An empty project of ES modules in `folder`/project: its folder.
export function freshProject(folder) {
  const project = join(folder, 'project');
  mkdirSync(project);
  writeFileSync(join(project, 'package.json'), JSON.stringify({ name: 'uses-tarnel', private: true, type: 'module' }));
  return project;
}
