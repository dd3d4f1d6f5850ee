'use strict';
// The page and the native side spell every command, event and failure kind alike: the page's
// names module against the native names header.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const esbuild = require('esbuild');

const ROOT = path.resolve(__dirname, '../..');

// The names module's exports, read as the bundler reads it.
function pageNames() {
  const source = fs.readFileSync(path.join(ROOT, 'web/src/page/names.js'), 'utf8');
  const { code } = esbuild.transformSync(source, { format: 'cjs' });
  const loaded = { exports: {} };
  vm.runInNewContext(code, { module: loaded, exports: loaded.exports });
  const { COMMANDS, EVENTS, KINDS } = loaded.exports;
  return { commands: COMMANDS, events: EVENTS, kinds: KINDS };
}

// The string constants of one namespace of the header.
function nativeNames(namespace) {
  const header = fs.readFileSync(path.join(ROOT, 'src/commands/names.hpp'), 'utf8');
  const block = header.match(new RegExp(`namespace ${namespace} \\{([^}]*)\\}`));
  assert.ok(block, `namespace ${namespace} in names.hpp`);
  return [...block[1].matchAll(/= "([^"]+)";/g)].map((m) => m[1]);
}

test('every command the page calls is one the native side answers', () => {
  const native = nativeNames('command');
  for (const name of Object.values(pageNames().commands)) assert.ok(native.includes(name), name);
});

test('the page listens to every event the native side sends, by the same names', () => {
  assert.deepEqual(Object.values(pageNames().events).sort(), nativeNames('event').sort());
});

test('the page knows every kind of failure the native side reports, by the same names', () => {
  assert.deepEqual(Object.values(pageNames().kinds).sort(), nativeNames('kind').sort());
});
