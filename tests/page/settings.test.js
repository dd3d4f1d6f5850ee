'use strict';
// The settings dialog through the web shell: a real Config.wtf read and rewritten, and the
// installed client verified and repaired against a client archive on a loopback CDN.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { launchBrowser, newPage } = require('./support/browser');
const { openLauncher, waitForStartup } = require('./support/real-launcher');
const { textOf, waitForText, waitForClass, waitForShown, takeFailure } = require('./support/wait');
const { randomBytes, sha256, clientOnCdn } = require('./support/fixtures');
const { screenshot } = require('./support/screenshots');

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

const optionsOf = (page, id) => page.$$eval(`#${id} option`, (os) => os.map((o) => [o.value, o.textContent, o.selected]));
const selected = (options) => options.filter((o) => o[2]).map((o) => o[0]);

async function openSettings(page) {
  await page.click('#btn-settings');
  await waitForClass(page, '#settings-modal-overlay', 'visible');
  assert.equal(await page.getAttribute('#settings-modal-overlay', 'aria-hidden'), 'false');
}

test('a Config.wtf with values outside the lists: they come first, selected, and apply unchanged', async (t) => {
  const original = 'SET locale "enUS"\r\nSET gxResolution "1024x768"\r\nSET gxRefresh "59"\r\nSET gxWindow "1"\r\nSET gxMaximize "0"\r\nSET sound "1"\r\n';
  const launcher = await openLauncher(await newPage(browser), { gameFiles: { 'WTF/Config.wtf': original } });
  t.after(() => launcher.close());
  const { page, gameDir } = launcher;
  await waitForStartup(page);
  await openSettings(page);

  assert.equal(await page.isVisible('#settings-game-form'), true);
  assert.equal(await page.isVisible('#settings-config-not-found'), false);
  assert.equal(await textOf(page, '#settings-game-root'), gameDir);
  assert.match(await textOf(page, '#settings-executable'), /Wow\.exe$/);

  const resolutions = await optionsOf(page, 'settings-resolution');
  assert.deepEqual(resolutions[0], ['1024x768', '1024x768', true]);
  assert.deepEqual(resolutions.slice(1).map((o) => o[0]), ['3840x2160', '2560x1440', '2560x1080', '1920x1080', '1680x1050',
    '1600x900', '1440x900', '1366x768', '1280x1024', '1280x720']);
  const rates = await optionsOf(page, 'settings-refresh');
  assert.deepEqual(rates.map((o) => o[1]), ['59 Hz', '60 Hz', '75 Hz', '120 Hz', '144 Hz', '165 Hz', '240 Hz']);
  assert.deepEqual(selected(rates), ['59']);
  const modes = await optionsOf(page, 'settings-window-mode');
  assert.deepEqual(modes.map((o) => o[1]), ['Fullscreen', 'Windowed', 'Maximized window']);
  assert.deepEqual(selected(modes), ['windowed']);

  await page.click('#settings-apply-btn');
  await waitForShown(page, '#settings-saved-msg');
  assert.equal(await textOf(page, '#settings-saved-msg'), 'Game settings saved.');
  assert.equal(fs.readFileSync(path.join(gameDir, 'WTF/Config.wtf'), 'utf8'), original);
  await waitForClass(page, '#settings-saved-msg', 'hidden');

  // A changed choice is written; reopening rebuilds the lists without duplicates.
  await page.selectOption('#settings-resolution', '1920x1080');
  await page.selectOption('#settings-refresh', '144');
  await page.selectOption('#settings-window-mode', 'fullscreen');
  await page.click('#settings-apply-btn');
  await waitForShown(page, '#settings-saved-msg');
  assert.equal(fs.readFileSync(path.join(gameDir, 'WTF/Config.wtf'), 'utf8'),
    'SET locale "enUS"\r\nSET gxResolution "1920x1080"\r\nSET gxRefresh "144"\r\nSET gxWindow "0"\r\nSET gxMaximize "0"\r\nSET sound "1"\r\n');
  await page.click('#settings-modal-close');
  await waitForClass(page, '#settings-modal-overlay', 'visible', false);
  await openSettings(page);
  const reopened = await optionsOf(page, 'settings-resolution');
  assert.equal(reopened.length, 10);
  assert.deepEqual(selected(reopened), ['1920x1080']);
  assert.deepEqual(selected(await optionsOf(page, 'settings-window-mode')), ['fullscreen']);
});

test('without Config.wtf the dialog says so; clicks inside keep it open, the backdrop closes it', async (t) => {
  const launcher = await openLauncher(await newPage(browser));
  t.after(() => launcher.close());
  const { page } = launcher;
  await waitForStartup(page);
  await openSettings(page);
  await waitForText(page, '#settings-config-not-found',
    'Not yet available. Config is created when you launch the game for the first time.');
  assert.equal(await page.isVisible('#settings-config-not-found'), true);
  assert.equal(await page.isVisible('#settings-game-form'), false);

  await page.click('.settings-modal h3');
  assert.equal(await page.getAttribute('#settings-modal-overlay', 'aria-hidden'), 'false');
  await page.mouse.click(5, 5);
  await waitForClass(page, '#settings-modal-overlay', 'visible', false);
  assert.equal(await page.getAttribute('#settings-modal-overlay', 'aria-hidden'), 'true');
});

test('a Config.wtf that turned unreadable: applying shows the error and no saved message', async (t) => {
  const launcher = await openLauncher(await newPage(browser), { gameFiles: { 'WTF/Config.wtf': 'SET gxResolution "1920x1080"\n' } });
  t.after(() => launcher.close());
  const { page, gameDir } = launcher;
  await waitForStartup(page);
  await openSettings(page);
  fs.writeFileSync(path.join(gameDir, 'WTF/Config.wtf'), Buffer.from([0xff, 0xfe, 0x00]));
  await page.click('#settings-apply-btn');
  assert.equal((await takeFailure(page)).raw, 'Config.wtf not found');
  assert.equal(await page.isVisible('#settings-saved-msg'), false);
});

test('"Verify and repair" puts a damaged file right, says which, and then finds the client intact', async (t) => {
  const client = { 'Wow.exe': 'MZ the client', 'Data/common.MPQ': randomBytes(512 * 1024), 'Data/enUS/locale-enUS.MPQ': randomBytes(64 * 1024) };
  const launcher = await openLauncher(await newPage(browser), {
    cdnFiles: clientOnCdn(client),
    gameFiles: { ...client, 'Data/common.MPQ': 'damaged', 'Data/mine.txt': 'the player\'s' },
  });
  t.after(() => launcher.close());
  const { page, gameDir } = launcher;
  await waitForStartup(page);
  await openSettings(page);
  assert.equal(await page.isEnabled('#settings-repair-btn'), true);

  await page.click('#settings-repair-btn');
  await waitForText(page, '#settings-repair-status', 'Repaired 1 file: Data/common.MPQ.');
  assert.deepEqual(fs.readFileSync(path.join(gameDir, 'Data/common.MPQ')), client['Data/common.MPQ']);
  assert.equal(fs.readFileSync(path.join(gameDir, 'Data/mine.txt'), 'utf8'), 'the player\'s');
  assert.equal(await textOf(page, '#settings-repair-btn'), 'Verify and repair');
  await screenshot(page, 'client-repaired');

  await page.click('#settings-repair-btn');
  await waitForText(page, '#settings-repair-status', 'All 3 files are intact.');
  assert.deepEqual(page.alerts, []);
});

test('"Verify and repair" names a patch file the realm has changed since and leaves it to "Update game"', async (t) => {
  const client = { 'Wow.exe': 'MZ the client', 'Data/common.MPQ': randomBytes(64 * 1024) };
  const patch = randomBytes(32 * 1024);
  const versions = { versions: [{ version: '5', files: [{ name: 'patches/5/patch-5.MPQ', size: patch.length, sha256: sha256(patch) }] }] };
  const launcher = await openLauncher(await newPage(browser), {
    cdnFiles: { ...clientOnCdn(client), 'version.json': JSON.stringify(versions), 'patches/5/patch-5.MPQ': patch },
    // The patch file as the realm published it before under the same name: the same size, other bytes.
    gameFiles: { ...client, 'Data/patch-5.MPQ': randomBytes(32 * 1024) },
  });
  t.after(() => launcher.close());
  const { page } = launcher;
  await waitForStartup(page);
  await openSettings(page);
  await page.click('#settings-repair-btn');
  await waitForText(page, '#settings-repair-status',
    'All 2 files are intact. 1 patch file differs from the server\'s patch list; "Update game" fetches it again.');
  assert.equal(await textOf(page, '#btn-launch-or-update'), 'Update game');
});

test('"Verify and repair" waits for an installed client', async (t) => {
  const launcher = await openLauncher(await newPage(browser));
  t.after(() => launcher.close());
  const { page } = launcher;
  await waitForStartup(page);
  await openSettings(page);
  assert.equal(await page.isEnabled('#settings-repair-btn'), false);
});

test('"Verify and repair" without the CDN says so in plain words and what to do next', async (t) => {
  const launcher = await openLauncher(await newPage(browser), { gameFiles: { 'Wow.exe': 'MZ the client' } });
  t.after(() => launcher.close());
  const { page } = launcher;
  await waitForStartup(page);
  await openSettings(page);
  await page.click('#settings-repair-btn');
  await waitForText(page, '#settings-repair-status',
    /^The launcher cannot reach the game's download server \(127\.0\.0\.1(:\d+)?\)\. Check your internet connection, then click "Verify and repair" again\./, 60000);
  assert.doesNotMatch(await textOf(page, '#settings-repair-status'), /error sending request|url \(/);
  assert.equal(await textOf(page, '#settings-repair-btn'), 'Verify and repair');
});

test('launcher settings: saved for this player outside the game folder, shown again after a reload', async (t) => {
  const launcher = await openLauncher(await newPage(browser));
  t.after(() => launcher.close());
  const { page, gameDir, shell } = launcher;
  await waitForStartup(page);
  await openSettings(page);
  const fields = () => page.evaluate(() => ({
    limited: document.getElementById('settings-limit-on').checked,
    value: document.getElementById('settings-limit-value').value,
    valueEnabled: !document.getElementById('settings-limit-value').disabled,
    unit: document.getElementById('settings-limit-unit').selectedOptions[0].textContent,
    connections: document.getElementById('settings-connections').value,
    afterLaunch: document.getElementById('settings-after-launch').selectedOptions[0].textContent,
  }));
  assert.deepEqual(await fields(), { limited: false, value: '5', valueEnabled: false, unit: 'MB/s', connections: '4',
    afterLaunch: 'Keep the launcher open' });

  // Reached and set from the keyboard: the box by Space, the speed typed, the unit and lists by arrows.
  await page.focus('#settings-limit-on');
  await page.keyboard.press('Space');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'settings-limit-value');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('700');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'settings-limit-unit');
  await page.selectOption('#settings-limit-unit', { label: 'KB/s' });
  await page.selectOption('#settings-connections', '6');
  await page.selectOption('#settings-after-launch', { label: 'Minimise the launcher' });
  await page.click('#settings-launcher-save-btn');
  await waitForText(page, '#settings-launcher-msg', 'Launcher settings saved.');

  const [folder] = fs.readdirSync(shell.settingsDir);
  const file = path.join(shell.settingsDir, folder, 'launcher-preferences.json');
  assert.deepEqual(JSON.parse(fs.readFileSync(file, 'utf8')),
    { downloadLimit: 700 * 1024, connections: 6, afterLaunch: 'minimise' });
  assert.equal(fs.existsSync(path.join(gameDir, 'launcher-preferences.json')), false);
  assert.deepEqual(Object.keys(JSON.parse(fs.readFileSync(path.join(gameDir, 'config.json'), 'utf8'))), ['cdnBaseUrl']);

  await page.reload();
  await waitForStartup(page);
  await openSettings(page);
  assert.deepEqual(await fields(), { limited: true, value: '700', valueEnabled: true, unit: 'KB/s', connections: '6',
    afterLaunch: 'Minimise the launcher' });

  // A speed that is none is refused before anything is saved; the limit turned off is saved as none.
  await page.fill('#settings-limit-value', '0.5');
  await page.click('#settings-launcher-save-btn');
  await waitForText(page, '#settings-launcher-msg', 'Enter a download speed of at least 1 KB/s.');
  assert.equal(JSON.parse(fs.readFileSync(file, 'utf8')).downloadLimit, 700 * 1024);
  await page.uncheck('#settings-limit-on');
  await page.selectOption('#settings-after-launch', 'close');
  await page.click('#settings-launcher-save-btn');
  await waitForText(page, '#settings-launcher-msg', 'Launcher settings saved.');
  assert.deepEqual(JSON.parse(fs.readFileSync(file, 'utf8')), { downloadLimit: null, connections: 6, afterLaunch: 'close' });
  await page.reload();
  await waitForStartup(page);
  await openSettings(page);
  assert.deepEqual(await fields(), { limited: false, value: '5', valueEnabled: false, unit: 'MB/s', connections: '6',
    afterLaunch: 'Close the launcher' });
  await screenshot(page, 'settings-launcher-section');
});
