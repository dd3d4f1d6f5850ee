'use strict';
// The page against scripted commands, for page states the real launcher cannot be put
// into (developer mode, event payload shapes, failures of single commands). Files come
// from web/ exactly as the build embeds them, the script bundled from the page's modules and the
// style sheet joined by web/bundles.json, and the launcher's bridge script runs over a fake transport.
const fs = require('node:fs');
const path = require('node:path');
const { bundle } = require('./bundles');

const ROOT = path.resolve(__dirname, '../../..');
const WEB = path.join(ROOT, 'web');
const ORIGIN = 'http://launcher.test';

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png', '.jpeg': 'image/jpeg' };

async function serveWebFolder(page, pageFunctions) {
  await page.route(ORIGIN + '/**', (route) => {
    const urlPath = new URL(route.request().url()).pathname;
    const rel = urlPath === '/' ? 'index.html' : decodeURIComponent(urlPath.slice(1));
    const file = path.join(WEB, rel);
    const joined = bundle('/' + rel, pageFunctions);
    if (joined) {
      return route.fulfill({ status: 200, contentType: TYPES[path.extname(file)], body: joined });
    }
    if (!file.startsWith(WEB) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      return route.fulfill({ status: 404, body: '' });
    }
    return route.fulfill({ status: 200, contentType: TYPES[path.extname(file)] || 'application/octet-stream', body: fs.readFileSync(file) });
  });
}

// Answers every command from `commands`: a value, { error: text, kind, place } (kind and place are optional), or
// a function of the arguments returning either (it may also return a promise). Unknown commands
// reject as invalid calls.
function defaultCommands() {
  return {
    check_launcher_update: { available: false, remote_version: '', file: '' },
    is_launcher_dev: false,
    get_news: '',
    get_install_space: { archive_bytes: null, free_bytes: null, needed_bytes: null },
    get_launcher_preferences: { downloadLimit: null, connections: 4, afterLaunch: 'stay' },
    get_app_info: {
      bug_report_url: 'https://frostmarch.example/bug_tracker',
      client_version: '',
      config_file_error: null,
      game_root: '/games/Frostmarch',
      launcher_version: '1.0.0',
      partial_client_download: { has_partial_client_download: false },
      patch_latest_version: null,
      patch_update_available: false,
      realmlist: '192.0.2.10',
      website_url: 'https://frostmarch.example/',
      wow_installed: false,
    },
  };
}

// pageFunctions: page functions the test calls inside the page, { NAME: 'MODULE.js' } (see
// support/bundles.js).
async function openMockLauncher(page, commands = {}, { pageFunctions = {} } = {}) {
  const table = { ...defaultCommands(), ...commands };
  page.calls = [];
  await page.exposeBinding('__mockInvoke', async (_source, cmd, args) => {
    page.calls.push({ cmd, args });
    let answer = table[cmd];
    if (answer === undefined) return { ok: false, error: 'unknown command ' + cmd, kind: 'invalid-call' };
    if (typeof answer === 'function') answer = await answer(args);
    if (answer && typeof answer === 'object' && 'error' in answer) {
      return { ok: false, error: answer.error, ...(answer.kind ? { kind: answer.kind } : {}),
        ...(answer.place ? { place: answer.place } : {}) };
    }
    return { ok: true, value: answer === undefined ? null : answer };
  });
  // The launcher's own bridge script over a fake transport, as the shells put theirs in front of it.
  await page.addInitScript(() => {
    let deliverToListeners = () => {};
    window.__frostmarch_transport = {
      call: (request) => window.__mockInvoke(request.cmd, request.args),
      connect: (deliver) => { deliverToListeners = deliver; return Promise.resolve(); },
    };
    window.__emitMock = (name, payload) => deliverToListeners([{ event: name, payload }]);
  });
  await page.addInitScript({ content: fs.readFileSync(path.join(WEB, 'bridge/bridge.js'), 'utf8') });
  await serveWebFolder(page, pageFunctions);
  page.table = table;
  await page.goto(ORIGIN + '/');
  return page;
}

async function emit(page, name, payload) {
  await page.evaluate(([n, p]) => window.__emitMock(n, p), [name, payload]);
}

module.exports = { openMockLauncher, emit, defaultCommands, ORIGIN };
