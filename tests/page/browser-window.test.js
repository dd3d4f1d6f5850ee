'use strict';
// The launcher as it runs where it cannot show a window of its own (Windows without the WebView2
// runtime): its page in a browser window, with the note on the runtime and "Quit launcher", and
// the launcher ending by itself once that window has been closed; where the browser never shows the
// page, the player told where it is and the launcher giving up with a failure. Against the web shell serving
// as such a launcher, or, with FROSTMARCH_WINDOWS_LAUNCHER, against wow-frostmarch-launcher.exe
// under Wine, which opens the page through the system's browser hand-off.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const readline = require('node:readline');
const { launchBrowser, newPage } = require('./support/browser');
const { makeGameFolder, waitForStartup } = require('./support/real-launcher');
const { textOf, waitForClass } = require('./support/wait');
const { screenshot } = require('./support/screenshots');

const ROOT = path.resolve(__dirname, '../..');
const WEB_SHELL = process.env.FROSTMARCH_WEB_SHELL || path.join(ROOT, 'build/src/shell/web/wow-frostmarch-launcher-web');
// A program that runs the Windows launcher given to it, and the file where the browser hand-off
// writes the address it was asked to open.
const WINDOWS_LAUNCHER = process.env.FROSTMARCH_WINDOWS_LAUNCHER;
const BROWSER_RECORD = process.env.FROSTMARCH_BROWSER_RECORD;

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

async function waitForAddress(file, child) {
  const deadline = Date.now() + 60000;
  while (!fs.existsSync(file) || !fs.readFileSync(file, 'utf8').includes('\n')) {
    if (child.exitCode !== null) throw new Error(`the launcher exited with ${child.exitCode}`);
    if (Date.now() > deadline) throw new Error('the launcher opened no browser window in time');
    await new Promise((r) => setTimeout(r, 100));
  }
  return fs.readFileSync(file, 'utf8').trim();
}

// The launcher in a game folder of its own; `address` is the page it asked the browser to show.
// `env` is added to its environment. What it tells the player when no page comes is on its
// standard error (the web shell) or, for the Windows launcher, written to a file in place of the
// message box (kept whole: it appears by a rename).
async function startLauncher(env = {}) {
  const gameDir = makeGameFolder(null);
  const messageFile = path.join(gameDir, 'player-message.txt');
  let child;
  let address;
  let stderr = '';
  const options = { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, ...env } };
  if (WINDOWS_LAUNCHER) {
    fs.rmSync(BROWSER_RECORD, { force: true });
    const exe = path.join(gameDir, 'wow-frostmarch-launcher.exe');
    fs.copyFileSync(process.env.FROSTMARCH_LAUNCHER_EXE, exe);
    options.env.FROSTMARCH_PLAYER_MESSAGE_FILE = messageFile;
    child = spawn(WINDOWS_LAUNCHER, [exe], options);
    child.stdout.resume();
  } else {
    child = spawn(WEB_SHELL, ['--game-dir', gameDir, '--port', '0', '--browser-window', 'webview2-missing'], options);
  }
  child.stderr.on('data', (chunk) => { stderr += chunk; process.stderr.write(chunk); });
  if (WINDOWS_LAUNCHER) {
    address = await waitForAddress(BROWSER_RECORD, child);
  } else {
    address = await new Promise((resolve, reject) => {
      readline.createInterface({ input: child.stdout }).once('line', resolve);
      child.once('exit', (code) => reject(new Error(`web shell exited with ${code}`)));
    });
  }
  const exited = new Promise((resolve) => {
    if (child.exitCode !== null) resolve(child.exitCode);
    else child.once('exit', (code) => resolve(code));
  });
  return {
    address: address.trim(),
    exited,
    stderr: () => stderr,
    // What the player was told when no page had come, once told in full.
    toldPlayer: async () => {
      const told = () => (WINDOWS_LAUNCHER ? (fs.existsSync(messageFile) && fs.readFileSync(messageFile, 'utf8')) : stderr);
      const deadline = Date.now() + 60000;
      while (!/after its start\./.test(told() || '')) {
        if (Date.now() > deadline) throw new Error('the launcher told the player nothing');
        await new Promise((r) => setTimeout(r, 100));
      }
      return told();
    },
    close: async () => {
      if (child.exitCode === null) child.kill('SIGKILL');
      fs.rmSync(gameDir, { recursive: true, force: true });
    },
  };
}

// The promise's outcome, or a failure after `ms`; the timer goes once the race is decided, so that it
// does not keep node waiting after the last test.
function within(promise, ms, what) {
  let timer;
  const late = new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(what)), ms); });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

test('the page says how to get the WebView2 runtime once, and "Quit launcher" ends the launcher', async (t) => {
  const launcher = await startLauncher();
  t.after(() => launcher.close());
  const page = await newPage(browser);
  // The page closes its window once the launcher has ended; here it records that instead.
  await page.addInitScript(() => { window.close = () => { window.closeAsked = true; }; });
  await page.goto(launcher.address);
  await waitForStartup(page);
  await waitForClass(page, '#browser-window-bar', 'hidden', false);
  assert.equal(await page.isVisible('#webview2-notice'), true);
  assert.match(await textOf(page, '#webview2-notice p'), /WebView2 Runtime/);
  assert.equal(await page.isVisible('#btn-quit-launcher'), true);
  await screenshot(page, 'browser-window');
  await page.click('#btn-dismiss-webview2');
  assert.equal(await page.isVisible('#webview2-notice'), false);
  assert.equal(await page.isVisible('#btn-quit-launcher'), true);

  await page.click('#btn-quit-launcher');
  await waitForClass(page, '#launcher-ended-overlay', 'visible');
  assert.equal(await textOf(page, '#launcher-ended-text'), 'The launcher has ended. You can close this window.');
  assert.equal(await page.evaluate(() => window.closeAsked), true);
  assert.equal(await within(launcher.exited, 30000, 'the launcher did not end'), 0);
  assert.deepEqual(page.alerts, []);
  await page.context().close();
});

test('closing the page\'s window ends the launcher; a reload does not', async (t) => {
  const launcher = await startLauncher();
  t.after(() => launcher.close());
  const page = await newPage(browser);
  await page.goto(launcher.address);
  await waitForStartup(page);
  await page.reload();
  await waitForStartup(page);
  await waitForClass(page, '#browser-window-bar', 'hidden', false);
  let ended = false;
  launcher.exited.then(() => { ended = true; });
  await new Promise((r) => setTimeout(r, 12000));  // longer than the launcher waits for a reconnection
  assert.equal(ended, false, 'the launcher ended while its page was open');

  await page.context().close();
  assert.equal(await within(launcher.exited, 60000, 'the launcher did not end after its window closed'), 0);
});

// The browser never shows the page: the address the launcher handed it is left unopened.
test('when no page comes, the player is told its address and how to get the runtime; opened late, it works', async (t) => {
  const launcher = await startLauncher();
  t.after(() => launcher.close());
  const told = await launcher.toldPlayer();
  assert.match(told, /The launcher's window has not opened\./);
  assert.match(told, /Install the runtime from https:\/\/developer\.microsoft\.com\/microsoft-edge\/webview2\//);
  const address = told.match(/^http:\/\/127\.0\.0\.1:\d+\/\S+$/m);
  assert.ok(address, told);

  const page = await newPage(browser);
  await page.goto(address[0]);
  await waitForStartup(page);
  await waitForClass(page, '#browser-window-bar', 'hidden', false);
  assert.deepEqual(page.alerts, []);
  await page.context().close();
  assert.equal(await within(launcher.exited, 60000, 'the launcher did not end after its window closed'), 0);
});

test('when no page ever comes, the launcher gives up with a failure status and says why', async (t) => {
  const launcher = await startLauncher({ FROSTMARCH_PAGE_GIVE_UP_SECONDS: '20' });
  t.after(() => launcher.close());
  await launcher.toldPlayer();
  assert.equal(await within(launcher.exited, 120000, 'the launcher did not give up'), 4);
  assert.match(launcher.stderr(), /no page of the launcher at \S+ opened within 20 seconds/);
});
