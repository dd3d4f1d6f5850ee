'use strict';
// The launcher as a player meets it in a browser: the web shell running the real native
// side over a game folder, and nginx serving a test CDN over TLS on loopback.
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');

const ROOT = path.resolve(__dirname, '../../..');
const WEB_SHELL = process.env.FROSTMARCH_WEB_SHELL
  || path.join(ROOT, 'build/src/shell/web/wow-frostmarch-launcher-web');
const SERVE_CDN = path.join(ROOT, 'scripts/lib/serve-cdn');
const CDN_PREFIX = 'wow-updates';

function tempDir(label) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `frostmarch-page-${label}-`));
}

function writeFiles(root, files) {
  for (const [rel, content] of Object.entries(files)) {
    const file = path.join(root, rel);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, content);
  }
}

function stopProcess(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    const timer = setTimeout(() => child.kill('SIGKILL'), 10000);
    child.once('exit', () => { clearTimeout(timer); resolve(); });
    child.kill('SIGTERM');
  });
}

async function waitForFile(file, child, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (!fs.existsSync(file)) {
    if (child.exitCode !== null) throw new Error(`serve-cdn exited with ${child.exitCode}`);
    if (Date.now() > deadline) throw new Error(`serve-cdn did not write ${file} in time`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// A CDN whose documents live under ROOT/wow-updates/; `files` maps keys to contents.
// `limitRate` (nginx syntax, such as 1m) slows every response so a test can act mid-transfer.
async function startCdn(files = {}, { limitRate = '0' } = {}) {
  const root = tempDir('cdn');
  const state = tempDir('cdn-state');
  writeFiles(path.join(root, CDN_PREFIX), files);
  let child = null;
  let port = '';
  const serve = async () => {
    fs.rmSync(path.join(state, 'port'), { force: true });
    const args = ['--root', root, '--state', state, '--limit-rate', limitRate];
    if (port) args.push('--port', port);
    child = spawn(SERVE_CDN, args, { stdio: ['ignore', 'ignore', 'inherit'] });
    await waitForFile(path.join(state, 'port'), child, 60000);
    port = fs.readFileSync(path.join(state, 'port'), 'utf8').trim();
  };
  await serve();
  return {
    baseUrl: `https://127.0.0.1:${port}/${CDN_PREFIX}`,
    caFile: path.join(state, 'ca.pem'),
    put: (more) => writeFiles(path.join(root, CDN_PREFIX), more),
    remove: (key) => fs.rmSync(path.join(root, CDN_PREFIX, key), { force: true }),
    // Takes the server away, cutting running transfers (nginx's fast shutdown), and brings
    // it back on the same port.
    takeDown: async () => {
      const pid = Number(fs.readFileSync(path.join(state, 'nginx.pid'), 'utf8'));
      if (pid > 0) process.kill(pid, 'SIGTERM');
      await stopProcess(child);
    },
    bringBack: serve,
    stop: async () => {
      await stopProcess(child);
      fs.rmSync(root, { recursive: true, force: true });
      fs.rmSync(state, { recursive: true, force: true });
    },
  };
}

// A game folder with `files`, pointed at `cdn` (or at a closed port when there is none).
function makeGameFolder(cdn, files = {}) {
  const dir = tempDir('game');
  const cdnBaseUrl = cdn ? cdn.baseUrl : 'https://127.0.0.1:9/wow-updates';
  writeFiles(dir, { 'config.json': JSON.stringify({ cdnBaseUrl }), ...files });
  return dir;
}

// `trustCdn` false leaves the test CA out, so the CDN's certificate is not trusted; `uid` runs the
// shell as another user (the test runs as root). `url` lets one browser in (a one-time code);
// `newAddress()` asks the shell for another, for a page in a browser context of its own.
// The player's preferences and log go to folders of the launcher's own, never the tester's.
async function startLauncher(gameDir, cdn, { screen = '1920x1080', trustCdn = true, uid = null } = {}) {
  const settingsDir = tempDir('settings');
  const stateDir = tempDir('state');
  const env = { ...process.env, XDG_CONFIG_HOME: settingsDir, XDG_STATE_HOME: stateDir };
  if (cdn && trustCdn) env.SSL_CERT_FILE = cdn.caFile;
  if (cdn && !trustCdn) env.SSL_CERT_FILE = '/etc/ssl/certs/ca-certificates.crt';
  delete env.WOW_LAUNCHER_CDN;
  delete env.WOW_LAUNCHER_REALMLIST;
  delete env.FROSTMARCH_BROWSER_SESSION;
  const user = uid === null ? {} : { uid, gid: uid, env: { ...env, HOME: os.tmpdir() } };
  const child = spawn(WEB_SHELL, ['--game-dir', gameDir, '--port', '0', '--screen', screen],
    { env, stdio: ['pipe', 'pipe', 'inherit'], ...user });
  const lines = readline.createInterface({ input: child.stdout });
  const nextLine = () => new Promise((resolve, reject) => {
    const exited = (code) => reject(new Error(`web shell exited with ${code}`));
    child.once('exit', exited);
    lines.once('line', (line) => { child.off('exit', exited); resolve(line.trim()); });
  });
  const url = await nextLine();
  const newAddress = () => {
    const next = nextLine();
    child.stdin.write('\n');
    return next;
  };
  const stop = async () => {
    await stopProcess(child);
    fs.rmSync(settingsDir, { recursive: true, force: true });
    fs.rmSync(stateDir, { recursive: true, force: true });
  };
  return { url, newAddress, gameDir, settingsDir, stateDir, stop };
}

// Everything one test needs: CDN (optional), game folder, shell, and a page on it.
// `prepareGameFolder(dir)` runs before the launcher starts (to mount or lock the folder).
async function openLauncher(browserPage, {
  cdnFiles = null, limitRate, gameFiles = {}, screen, trustCdn, uid, prepareGameFolder = null,
} = {}) {
  const cdn = cdnFiles ? await startCdn(cdnFiles, { limitRate }) : null;
  const gameDir = makeGameFolder(cdn, gameFiles);
  let shell = null;
  const close = async () => {
    await browserPage.context().close();
    if (shell) await shell.stop();
    if (cdn) await cdn.stop();
    fs.rmSync(gameDir, { recursive: true, force: true });
  };
  try {
    if (prepareGameFolder) prepareGameFolder(gameDir);
    shell = await startLauncher(gameDir, cdn, { screen, trustCdn, uid });
    await browserPage.goto(shell.url);
  } catch (err) {
    await close();  // nothing that was started outlives a failed start
    throw err;
  }
  return { page: browserPage, cdn, gameDir, shell, close };
}

async function waitForStartup(page) {
  await page.waitForFunction(() => document.querySelector('#loading-overlay').classList.contains('hidden'),
    null, { timeout: 60000 });
}

module.exports = { startCdn, makeGameFolder, startLauncher, openLauncher, waitForStartup, writeFiles };
