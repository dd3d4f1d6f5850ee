'use strict';
// The player's whole journey in Chromium through the web shell, against the demo CDN served by
// nginx: install the client with a pause on the way, patch, launch the stand-in game, read the
// news, change the game settings; then the operator publishes a signed newer launcher with
// frostmarch-cdn, the launcher is restarted, offers the update, replaces itself and the new
// release is what runs afterwards.
//
// Environment (set by CTest): FROSTMARCH_BINARY_DIR, the build tree under test;
// FROSTMARCH_NEXT_BINARY_DIR, a tree with the same release key and a higher launcher version.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { launchBrowser, newPage } = require('../page/support/browser');
const { waitForText, waitForClass } = require('../page/support/wait');

const ROOT = path.resolve(__dirname, '../..');
const BUILD = process.env.FROSTMARCH_BINARY_DIR;
const NEXT_BUILD = process.env.FROSTMARCH_NEXT_BINARY_DIR;
// Per request: slow enough that the 8 MiB demo archive, fetched over four connections at once, can
// be paused on the way on a busy machine, fast enough to finish in seconds.
const CDN_RATE = '256k';

// name='value' lines that CMake writes for the build tree's programs.
function buildPrograms(tree) {
  const text = fs.readFileSync(path.join(tree, 'programs.sh'), 'utf8');
  return Object.fromEntries([...text.matchAll(/^(\w+)='([^']*)'$/gm)].map((m) => [m[1], m[2]]));
}

async function until(what, check, timeoutMs = 20000, stepMs = 100) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, stepMs));
  }
}

function fileSize(file) {
  try { return fs.statSync(file).size; } catch { return -1; }
}

// Pids of processes whose program is the given file (the launcher restarted by its update is
// not our child, so it is found by its executable).
function processesRunning(program) {
  const real = fs.realpathSync(program);
  return fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p)).filter((pid) => {
    try { return fs.readlinkSync(`/proc/${pid}/exe`).replace(/ \(deleted\)$/, '') === real; } catch { return false; }
  }).map(Number);
}

function exited(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) resolve(child.exitCode);
    else child.once('exit', (code) => resolve(code));
  });
}

const programs = {};
let NEXT_LAUNCHER, NEXT_VERSION;
let work, cdnRoot, cdnState, game, server, shell, browser, page;

function startShell() {
  // A port of its own choice: the launcher that replaces it after its update must listen there too.
  const child = spawn(path.join(game, 'wow-frostmarch-launcher-web'), ['--game-dir', game, '--port', '0'], {
    cwd: game,
    env: {
      ...process.env,
      SSL_CERT_FILE: path.join(cdnState, 'ca.pem'),
      PATH: `${path.join(ROOT, 'scripts/lib/stand-in-bin')}:${process.env.PATH}`,
    },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  child.address = new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const found = out.match(/http:\/\/127\.0\.0\.1:\d+\/\S*/);
      if (found) resolve(found[0]);
    });
    child.once('exit', (code) => reject(new Error(`web shell ended with ${code} before listening`)));
  });
  return child;
}

before(async () => {
  Object.assign(programs, buildPrograms(BUILD));
  const next = buildPrograms(NEXT_BUILD);
  NEXT_LAUNCHER = next.wow_frostmarch_launcher_web;
  NEXT_VERSION = next.launcher_version;
  assert.ok(programs.dev_update_private_key, 'the build tree has no release key of its own');
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'frostmarch-journey-'));
  cdnRoot = path.join(work, 'cdn');
  cdnState = path.join(work, 'cdn-state');
  game = path.join(work, 'game');
  execFileSync(path.join(ROOT, 'scripts/lib/make-demo-cdn'), [BUILD, work], { stdio: 'inherit' });

  server = spawn(path.join(ROOT, 'scripts/lib/serve-cdn'),
    ['--root', cdnRoot, '--state', cdnState, '--limit-rate', CDN_RATE], { stdio: 'inherit' });
  const port = await until('the CDN server', () => fileSize(path.join(cdnState, 'port')) > 0
    && fs.readFileSync(path.join(cdnState, 'port'), 'utf8').trim());

  fs.mkdirSync(game);
  fs.copyFileSync(programs.wow_frostmarch_launcher_web, path.join(game, 'wow-frostmarch-launcher-web'));
  fs.chmodSync(path.join(game, 'wow-frostmarch-launcher-web'), 0o755);
  fs.writeFileSync(path.join(game, 'config.json'),
    JSON.stringify({ cdnBaseUrl: `https://127.0.0.1:${port}/wow-updates`, realmlist: '127.0.0.1' }));

  shell = startShell();
  browser = await launchBrowser();
  page = await newPage(browser);
});

after(async () => {
  if (browser) await browser.close();
  const launcher = game && path.join(game, 'wow-frostmarch-launcher-web');
  if (launcher && fs.existsSync(launcher)) for (const pid of processesRunning(launcher)) process.kill(pid, 'SIGTERM');
  if (shell && shell.exitCode === null) shell.kill('SIGTERM');
  if (server) {
    server.kill('SIGTERM');
    await exited(server);
  }
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

test('the player installs, patches, plays and updates the launcher', async (t) => {
  t.beforeEach(() => { page.alerts.length = 0; });
  const client = path.join(game, 'Cache/WL/client.zip');
  const archiveSize = fs.statSync(path.join(work, 'content/frostmarch-client.zip')).size;

  await t.test('the launcher starts with no client and no update due', async () => {
    await page.goto(await shell.address);
    await waitForClass(page, '#loading-overlay', 'hidden');
    await waitForClass(page, '#client-download-panel', 'hidden', false);
    await waitForText(page, '#launcher-version', `Launcher v${programs.launcher_version}`);
    await waitForText(page, '#info-grid', /WoW installed\s*No/);
    assert.equal(await page.isVisible('#update-modal-overlay.visible'), false);
    assert.equal(await page.isDisabled('#btn-launch-or-update'), true);
  });

  await t.test('the client download pauses and resumes where it stopped', async () => {
    await page.click('#btn-download-client');
    await waitForText(page, '#btn-download-client', 'Pause download');
    await waitForText(page, '#progress-text', /Downloading client\.\.\. \d+%/);
    await page.click('#btn-download-client');
    await waitForText(page, '#btn-download-client', 'Resume download');
    await waitForClass(page, '#btn-download-client', 'resume');
    const paused = fileSize(client);
    assert.ok(paused > 0 && paused < archiveSize, `paused with ${paused} of ${archiveSize} bytes`);
    assert.deepEqual(page.alerts, []);

    await page.click('#btn-download-client');
    await waitForText(page, '#progress-text', /Downloading client|Unpacking game files/);
    await waitForClass(page, '#client-download-panel', 'hidden', true, 30000);
    const accessLog = fs.readFileSync(path.join(cdnState, 'access.log'), 'utf8');
    assert.match(accessLog, /"GET \/wow-updates\/client\/frostmarch-client\.zip HTTP\/[\d.]+" 206 /);
  });

  await t.test('the archive is unpacked into the game folder and cleared away', async () => {
    for (const file of ['Wow.exe', 'Data/common.MPQ', 'Data/readme.txt']) {
      assert.deepEqual(fs.readFileSync(path.join(game, file)), fs.readFileSync(path.join(work, 'content/client', file)), file);
    }
    assert.equal(fs.existsSync(client), false);
    assert.equal(fs.existsSync(client + '.manifest'), false);
  });

  await t.test('the patches due after the install are installed without a second click', async () => {
    await waitForText(page, '#btn-launch-or-update', 'Launch Frostmarch', 20000);
    await waitForText(page, '#client-version-line', '3.3.5.2');
    for (const file of ['Data/patch-2.MPQ', 'Data/enUS/patch-enUS-2.MPQ']) {
      assert.deepEqual(fs.readFileSync(path.join(game, file)), fs.readFileSync(path.join(work, 'content/patch-2', file)), file);
    }
    assert.equal(JSON.parse(fs.readFileSync(path.join(game, 'manifest.json'), 'utf8')).version, '3.3.5.2');
    assert.deepEqual(page.alerts, []);
  });

  await t.test('the stand-in game starts in the game folder', async () => {
    await page.click('#btn-launch-or-update');
    const log = path.join(game, 'wow-started.log');
    await until('the stand-in game', () => fileSize(log) > 0);
    assert.ok(fs.readFileSync(log, 'utf8').startsWith(`Wow.exe started in ${game} `));
    assert.match(fs.readFileSync(path.join(game, 'Data/realmlist.wtf'), 'utf8'), /127\.0\.0\.1/);
    assert.ok(fs.existsSync(path.join(game, 'WTF/Config.wtf')));
    assert.deepEqual(page.alerts, []);
  });

  await t.test('the news opens, newest first', async () => {
    const titles = await page.$$eval('#news-grid .news-card-title', (cards) => cards.map((c) => c.textContent));
    assert.deepEqual(titles, ['Welcome to the Frostmarch demo', 'Patch 3.3.5.2 is out', 'Realm maintenance finished']);
    assert.equal(await page.$$eval('#news-grid .news-card-badge', (badges) => badges.length), 2);
    await page.click('#news-grid .news-card >> nth=0');
    await waitForClass(page, '#news-modal-overlay', 'visible');
    await waitForText(page, '#news-modal-title', 'Welcome to the Frostmarch demo');
    assert.equal(await page.textContent('#news-modal-body b'), 'demo CDN');
    await page.click('#news-modal-close');
    await waitForClass(page, '#news-modal-overlay', 'visible', false);
  });

  await t.test('the game settings are changed', async () => {
    await page.click('#btn-settings');
    await waitForClass(page, '#settings-modal-overlay', 'visible');
    await waitForText(page, '#settings-game-root', game);
    const choice = await page.$$eval('#settings-resolution option', (options) => options.map((o) => o.value).at(-1));
    await page.selectOption('#settings-resolution', choice);
    await page.selectOption('#settings-window-mode', { index: 1 });
    await page.click('#settings-apply-btn');
    await until('the saved message', () => page.isVisible('#settings-saved-msg'));
    assert.match(fs.readFileSync(path.join(game, 'WTF/Config.wtf'), 'utf8'), new RegExp(`SET gxResolution "${choice}"`));
    await page.click('#settings-modal-close');
  });

  await t.test('a signed newer launcher is offered, installed and runs', async () => {
    // Published stripped, as a release ships.
    const release = path.join(work, 'wow-frostmarch-launcher-web');
    execFileSync('strip', ['-o', release, NEXT_LAUNCHER]);
    execFileSync(programs.frostmarch_cdn, ['launcher', release, '--version', NEXT_VERSION,
      '--private-key', programs.dev_update_private_key, '--out', cdnRoot], { stdio: 'inherit' });

    shell.kill('SIGTERM');
    await exited(shell);
    shell = startShell();
    await page.goto(await shell.address);
    await waitForClass(page, '#update-modal-overlay', 'visible');
    await waitForText(page, '#update-modal-title', `Launcher update available (v${NEXT_VERSION})`);
    assert.equal(await page.isVisible('#btn-skip-update'), false);

    const old = shell;
    await page.click('#btn-download-restart');
    await waitForText(page, '#update-modal-loading-text', 'Restarting…');
    assert.equal(await exited(old), 0);
    const launcher = path.join(game, 'wow-frostmarch-launcher-web');
    assert.deepEqual(fs.readFileSync(launcher), fs.readFileSync(release));
    const [successor] = await until('the new launcher', () => {
      const running = processesRunning(launcher);
      return running.length === 1 && running;
    });
    // Started with the old one's own options: its port and game folder.
    const port = new URL(await old.address).port;
    const words = fs.readFileSync(`/proc/${successor}/cmdline`, 'utf8').split('\0').slice(1, -1);
    assert.deepEqual(words, ['--port', port, '--game-dir', game]);

    // The open page finds the new launcher by itself and loads its page.
    await waitForText(page, '#launcher-version', `Launcher v${NEXT_VERSION}`);
    await waitForClass(page, '#loading-overlay', 'hidden');
    assert.equal(await page.isVisible('#update-modal-overlay.visible'), false);
    await waitForText(page, '#btn-launch-or-update', 'Launch Frostmarch');
    assert.deepEqual(page.alerts, []);
  });
});
