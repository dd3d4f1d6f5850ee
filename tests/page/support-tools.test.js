'use strict';
// The settings dialog's tools for a player in trouble: "Clear game cache" on a real game folder
// through the web shell, and waiting while a job runs; "Copy diagnostics" with the launcher's real
// log; "Open log folder" naming no folder of the page's.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { launchBrowser, newPage } = require('./support/browser');
const { openLauncher, waitForStartup } = require('./support/real-launcher');
const { openMockLauncher, emit, defaultCommands } = require('./support/mock-launcher');
const { textOf, waitForText, waitForClass } = require('./support/wait');
const { screenshot } = require('./support/screenshots');

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

const CLEARED = 'The game\'s cache was cleared.';
const NONE = 'There was no cache to clear.';
const WAIT_FOR_JOB = 'You can clear the cache once the launcher is done with the game files.';
const BUSY = 'The launcher is already busy with the game files (a download, a repair or an update). '
  + 'Wait until it is done, then close the game if it is running and click "Clear game cache" again.';

async function openSettings(page) {
  await page.click('#btn-settings');
  await waitForClass(page, '#settings-modal-overlay', 'visible');
}

async function clearCache(page) {
  await page.click('#settings-cache-btn');
  await waitForClass(page, '#settings-cache-confirm', 'hidden', false);
  await page.click('#settings-cache-confirm-btn');
}

test('"Clear game cache" asks first, then removes Cache/WDB only and says so in plain words', async (t) => {
  const launcher = await openLauncher(await newPage(browser), { gameFiles: {
    'Wow.exe': 'MZ',
    'Cache/WDB/enUS/creaturecache.wdb': 'creatures',
    'Cache/WL/keep.txt': 'the launcher\'s own',
  } });
  t.after(() => launcher.close());
  const { page, gameDir } = launcher;
  await waitForStartup(page);
  await openSettings(page);
  const wdb = path.join(gameDir, 'Cache', 'WDB');

  // Cancel leaves everything as it was.
  await page.click('#settings-cache-btn');
  await waitForClass(page, '#settings-cache-confirm', 'hidden', false);
  assert.equal(await page.isVisible('#settings-cache-btn'), false);
  await page.click('#settings-cache-cancel-btn');
  await waitForClass(page, '#settings-cache-confirm', 'hidden');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'settings-cache-btn');
  assert.equal(fs.existsSync(wdb), true);

  await clearCache(page);
  await waitForText(page, '#settings-cache-status', CLEARED);
  assert.equal(fs.existsSync(wdb), false);
  assert.equal(fs.readFileSync(path.join(gameDir, 'Cache', 'WL', 'keep.txt'), 'utf8'), 'the launcher\'s own');
  assert.equal(await page.isVisible('#settings-cache-confirm'), false);

  await clearCache(page);
  await waitForText(page, '#settings-cache-status', NONE);
});

test('"Clear game cache" waits while a job changes the game files, and a busy folder is told as such', async (t) => {
  const page = await newPage(browser);
  t.after(() => page.context().close());
  await openMockLauncher(page, {
    download_full_client: null,
    get_config_wtf_status: { config_found: false, executable: '/games/Frostmarch/Wow.exe', game_root: '/games/Frostmarch' },
    clear_game_cache: { error: 'The game is already being updated.', kind: 'busy' },
  });
  await page.waitForFunction(() => document.querySelector('#loading-overlay').classList.contains('hidden'));

  await page.click('#btn-download-client');
  await openSettings(page);
  await waitForText(page, '#settings-cache-reason', WAIT_FOR_JOB);
  assert.equal(await page.isDisabled('#settings-cache-btn'), true);

  await emit(page, 'download-full-client-done', [false, 'Paused by user', 'paused']);
  await waitForText(page, '#settings-cache-reason', '');
  assert.equal(await page.isDisabled('#settings-cache-btn'), false);

  // Another launcher on the folder: the same words as every writer that finds it busy.
  await clearCache(page);
  await waitForText(page, '#settings-cache-status', BUSY);
  assert.equal(page.calls.filter((c) => c.cmd === 'clear_game_cache').length, 1);
});

test('"Copy diagnostics" puts the versions, the system and the log\'s last lines on the clipboard', async (t) => {
  const launcher = await openLauncher(await newPage(browser), { gameFiles: { 'Wow.exe': 'MZ' } });
  t.after(() => launcher.close());
  const { page, shell } = launcher;
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(shell.url).origin });
  await waitForStartup(page);
  await openSettings(page);

  await page.click('#settings-diagnostics-btn');
  await waitForText(page, '#settings-support-status', /^The diagnostics were copied\./);
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  assert.match(copied, /^WoW Frostmarch Launcher \d+\.\d+\.\d+\n/);
  assert.match(copied, /\nSystem: .+\n/);
  assert.match(copied, new RegExp(`\\nLog folder: ${shell.stateDir.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}/.+/logs\\n`));
  // The log as the launcher wrote it: its start, and the calls the page made to get here.
  assert.match(copied, /info: wow-frostmarch-launcher-web: WoW Frostmarch Launcher .+ started on /);
  assert.match(copied, /info: command get_app_info succeeded\n/);
  assert.match(copied, /info: command get_diagnostics started\n/);
  assert.doesNotMatch(copied, new RegExp(new URL(shell.url).searchParams.get('code') || 'no code in the address'));
});

test('"Open log folder" asks the launcher, which knows the folder; a failure is told', async (t) => {
  const page = await newPage(browser);
  t.after(() => page.context().close());
  await openMockLauncher(page, {
    get_config_wtf_status: { config_found: false, executable: '/games/Frostmarch/Wow.exe', game_root: '/games/Frostmarch' },
    open_log_folder: { error: 'No application is registered as handling this file' },
    get_app_info: { ...defaultCommands().get_app_info },
  });
  await page.waitForFunction(() => document.querySelector('#loading-overlay').classList.contains('hidden'));
  await openSettings(page);
  await page.click('#settings-log-folder-btn');
  await waitForText(page, '#settings-support-status',
    'The log folder could not be opened: No application is registered as handling this file');
  assert.deepEqual(page.calls.filter((c) => c.cmd === 'open_log_folder').map((c) => c.args), [{}]);
});

test('the support tools in the settings dialog at the window\'s default size and a narrow one', async (t) => {
  for (const viewport of [{ width: 1280, height: 720 }, { width: 420, height: 700 }]) {
    const page = await newPage(browser, viewport);
    t.after(() => page.context().close());
    await openMockLauncher(page, {
      get_config_wtf_status: { config_found: false, executable: '/games/Frostmarch/Wow.exe', game_root: '/games/Frostmarch' },
      get_diagnostics: 'WoW Frostmarch Launcher 1.0.0\n',
    });
    await page.addStyleTag({ content: '*, *::before, *::after { animation: none !important; transition: none !important; }' });
    await page.waitForFunction(() => document.querySelector('#loading-overlay').classList.contains('hidden'));
    await openSettings(page);
    await page.click('#settings-cache-btn');
    await page.$eval('#settings-log-folder-btn', (el) => el.scrollIntoView({ block: 'end' }));
    await screenshot(page, 'settings-support-tools');
    assert.equal(await textOf(page, '#settings-cache-question'),
      'Clear the game\'s cache now? Your game settings and downloads are kept.');
  }
});
