'use strict';
// The page and the native side spell every command, event and failure kind alike: the page's
// names file against the native names header. And the page's scripts, joined into one, take from each other
// only what one of them offers.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const ROOT = path.resolve(__dirname, '../..');

function pageNames() {
  const source = fs.readFileSync(path.join(ROOT, 'web/src/page/names.js'), 'utf8');
  return vm.runInNewContext(source + '\n({ commands: COMMANDS, events: EVENTS, kinds: KINDS })');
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

// The page's own scripts in the joined page script, in order.
function pageScripts() {
  const bundles = JSON.parse(fs.readFileSync(path.join(ROOT, 'web/bundles.json'), 'utf8'));
  return bundles['/src/main.js'].filter((file) => file.startsWith('src/page/'))
    .map((file) => ({ file, source: fs.readFileSync(path.join(ROOT, 'web', file), 'utf8') }));
}

// The names of a script's /* global … */ or /* exported … */ comments (ESLint's syntax).
function commentNames(source, kind) {
  const found = [];
  for (const match of source.matchAll(new RegExp(`/\\*\\s*${kind}\\s([\\s\\S]*?)\\*/`, 'g'))) {
    found.push(...match[1].split('--')[0].split(/[\s,]+/).map((word) => word.split(':')[0]).filter(Boolean));
  }
  return found;
}

// ESLint trusts these comments, so a name one script still takes after another stopped offering it
// passes the lint and fails only when the page reaches it.
test('every name a page script takes from the others is declared and offered by one of them', () => {
  const LIBRARY_NAMES = ['DOMPurify'];  // from the bundle's first file, node_modules/dompurify
  const offered = new Set();
  for (const { file, source } of pageScripts()) {
    for (const name of commentNames(source, 'exported')) {
      const escaped = name.replace(/[$]/g, '\\$');
      assert.match(source, new RegExp(`^(?:async\\s+)?(?:function|const|let|var|class)\\s+${escaped}(?![\\w$])`, 'm'),
        `${file} offers ${name} but does not declare it`);
      offered.add(name);
    }
  }
  for (const { file, source } of pageScripts()) {
    for (const name of commentNames(source, 'global')) {
      assert.ok(offered.has(name) || LIBRARY_NAMES.includes(name), `${file} takes ${name}, which no page script offers`);
    }
  }
});
