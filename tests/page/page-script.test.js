'use strict';
// The page's script as the build makes it from the page's modules (web/bundle-page.js): one plain
// script holding every module and DOMPurify, the same one the page tests load, and a name that one
// module takes from another stops the build unless that module offers it.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const vm = require('node:vm');
const esbuild = require('esbuild');
const { BUNDLE_OPTIONS, PAGE_DIR } = require('../../web/bundle-page');
const { pageScript } = require('./support/bundles');

const ROOT = path.resolve(__dirname, '../..');

function temporaryFolder(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'frostmarch-page-script-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
}

test('the build bundles every page module and DOMPurify into one plain script, the one the page tests load', (t) => {
  const dir = temporaryFolder(t);
  const script = path.join(dir, 'main.js');
  const depfile = path.join(dir, 'main.js.d');
  const run = spawnSync(process.execPath, [path.join(ROOT, 'web/bundle-page.js'), script, depfile], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);

  const text = fs.readFileSync(script, 'utf8');
  assert.doesNotThrow(() => new vm.Script(text, { filename: 'main.js' }), 'a classic script, without import or export');
  assert.match(text, /@license DOMPurify/);
  assert.deepEqual(fs.readFileSync(script), pageScript());

  // The build makes the script again when any file it was made from changes.
  const inputs = fs.readFileSync(depfile, 'utf8').split(/ \\\n\s*/).slice(1).map((line) => line.trim());
  const modules = fs.readdirSync(PAGE_DIR).filter((name) => name.endsWith('.js')).map((name) => path.join(PAGE_DIR, name));
  for (const file of modules) assert.ok(inputs.includes(file), `${path.basename(file)} is in the bundle`);
  assert.ok(inputs.some((input) => input.startsWith(path.join(ROOT, 'node_modules/dompurify/'))), 'DOMPurify is in the bundle');
});

test('a name a page module takes that no module offers stops the build', (t) => {
  const cases = [
    { imports: "import { openDialog, opneDialog } from './offers.js';", error: /No matching export in "[^"]*offers\.js" for import "opneDialog"/ },
    { imports: "import { openDialog } from './ofers.js';", error: /Could not resolve "\.\/ofers\.js"/ },
    { imports: "import { sanitize } from 'dompurify';", error: /No matching export in "[^"]*dompurify[^"]*" for import "sanitize"/ },
  ];
  const dir = temporaryFolder(t);
  fs.writeFileSync(path.join(dir, 'offers.js'), 'export function openDialog() {}\n');
  for (const { imports, error } of cases) {
    fs.writeFileSync(path.join(dir, 'main.js'), imports + '\nopenDialog();\n');
    assert.throws(() => esbuild.buildSync({
      ...BUNDLE_OPTIONS, entryPoints: [path.join(dir, 'main.js')], nodePaths: [path.join(ROOT, 'node_modules')], logLevel: 'silent',
    }), error, imports);
  }
});
