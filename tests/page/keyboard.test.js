'use strict';
// The page by keyboard alone: dialogs that hold the focus and give it back, Escape where a dialog
// may close, the whole journey from download to launch without a mouse, and the launch button
// that waits a few seconds after starting the game.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launchBrowser, newPage } = require('./support/browser');
const { openMockLauncher, emit, defaultCommands } = require('./support/mock-launcher');
const { textOf, waitForText, waitForClass, takeFailure } = require('./support/wait');
const { pauseClockAt } = require('./support/clock');

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

const NEWS = JSON.stringify([{ title: 'Season', date: '2026-03-08', body: '<p>See the <a href="https://frostmarch.example/s">guide</a>.</p>' }]);
const CONFIG_STATUS = {
  config_found: true, executable: '/games/Frostmarch/Wow.exe', game_root: '/games/Frostmarch',
  refresh: '60', resolution: '1920x1080', window_mode: 'windowed',
};
const DISPLAY_MODES = { refresh_rates: ['60'], resolutions: ['1920x1080'], window_modes: [['windowed', 'Windowed']] };

function info(changes) {
  return { ...defaultCommands().get_app_info, ...changes };
}

async function launcher(commands, { clock = false } = {}) {
  const page = await newPage(browser);
  if (clock) await pauseClockAt(page, new Date('2026-03-10T12:00:00Z'));
  await openMockLauncher(page, commands);
  if (clock) await page.clock.runFor(100);
  await page.waitForFunction(() => document.querySelector('#loading-overlay').classList.contains('hidden'));
  return page;
}

function focusedId(page) {
  return page.evaluate(() => document.activeElement && (document.activeElement.id || document.activeElement.className || document.activeElement.tagName));
}

// Presses Tab until the element is focused; fails after `limit` presses.
async function tabTo(page, selector, limit = 30) {
  for (let i = 0; i < limit; i += 1) {
    if (await page.evaluate((sel) => document.activeElement === document.querySelector(sel), selector)) return;
    await page.keyboard.press('Tab');
  }
  throw new Error(`Tab never reached ${selector}; focus is on ${await focusedId(page)}`);
}

// Every element Tab visits in `presses` presses, by id or class.
async function tabCycle(page, presses, key = 'Tab') {
  const seen = [];
  for (let i = 0; i < presses; i += 1) {
    await page.keyboard.press(key);
    seen.push(await focusedId(page));
  }
  return seen;
}

test('settings and news dialogs: focus moves in, Tab and Shift+Tab stay in, Escape closes, focus returns', async () => {
  const page = await launcher({
    get_news: NEWS, get_config_wtf_status: CONFIG_STATUS, get_display_modes: DISPLAY_MODES,
    get_app_info: info({ wow_installed: true }),
  });
  const dialogs = [
    { opener: '#btn-settings', overlay: '#settings-modal-overlay', first: 'settings-modal-close' },
    { opener: '#news-grid .news-card', overlay: '#news-modal-overlay', first: 'news-modal-close' },
  ];
  for (const d of dialogs) {
    await tabTo(page, d.opener);
    await page.keyboard.press('Enter');
    await waitForClass(page, d.overlay, 'visible');
    assert.equal(await focusedId(page), d.first);
    // More presses than the settings dialog has controls, so that Tab must come round.
    const forward = await tabCycle(page, 20);
    const backward = await tabCycle(page, 20, 'Shift+Tab');
    for (const id of [...forward, ...backward]) {
      assert.ok(await page.evaluate(([sel, focused]) => document.querySelector(sel).contains(document.activeElement)
        && !!focused, [d.overlay, id]), `focus left the dialog: ${id}`);
    }
    assert.ok(forward.includes(d.first), 'Tab wraps round to the first control');
    // The page behind takes no clicks while the dialog is open.
    assert.equal(await page.evaluate(() => document.querySelector('main').inert), true);

    await page.keyboard.press('Escape');
    await waitForClass(page, d.overlay, 'visible', false);
    assert.equal(await page.getAttribute(d.overlay, 'aria-hidden'), 'true');
    assert.equal(await page.evaluate((sel) => document.activeElement === document.querySelector(sel), d.opener), true,
      `focus goes back to ${d.opener}`);
    assert.equal(await page.evaluate(() => document.querySelector('main').inert), false);
  }
  await page.context().close();
});

test('the launcher-update dialog holds the focus; Escape skips it only where skipping is allowed', async () => {
  const update = { available: true, remote_version: '1.4.0', file: 'x' };
  for (const isDev of [false, true]) {
    const page = await launcher({ check_launcher_update: update, is_launcher_dev: isDev });
    await waitForClass(page, '#update-modal-overlay', 'visible');
    assert.equal(await focusedId(page), 'btn-download-restart');
    const visited = await tabCycle(page, 4);
    assert.deepEqual([...new Set(visited)].sort(), isDev ? ['btn-download-restart', 'btn-skip-update'] : ['btn-download-restart']);
    await page.keyboard.press('Escape');
    if (isDev) {
      await waitForClass(page, '#update-modal-overlay', 'visible', false);
      await waitForClass(page, '.main-layout', 'visible');
      assert.equal(await focusedId(page), 'btn-download-client', 'focus lands on the main action');
    } else {
      await new Promise((r) => setTimeout(r, 300));
      assert.equal(await page.getAttribute('#update-modal-overlay', 'class'), 'update-modal-overlay visible');
    }
    await page.context().close();
  }

  // After a failed update the player may go on with this launcher, by Escape too.
  const page = await launcher({ check_launcher_update: update, perform_launcher_update: { error: 'signature does not match' } });
  await page.keyboard.press('Enter');
  await waitForText(page, '#btn-skip-update', 'Continue with this launcher');
  // The first Escape closes the failure shown over the dialog, the second goes on.
  await waitForClass(page, '#failure-modal-overlay', 'visible');
  await page.keyboard.press('Escape');
  await waitForClass(page, '#failure-modal-overlay', 'visible', false);
  await page.keyboard.press('Escape');
  await waitForClass(page, '.main-layout', 'visible');
  await page.context().close();
});

test('by keyboard alone: download, the patches that follow by themselves, then one launch per few seconds', async () => {
  const page = await launcher({
    download_full_client: null, install_patches: null, launch_wow: null,
  }, { clock: true });
  await tabTo(page, '#btn-download-client');
  await page.keyboard.press('Enter');
  await waitForText(page, '#btn-download-client', 'Pause download');
  await emit(page, 'client-download-progress', { bytesDownloaded: 512, totalBytes: 1024 });
  await emit(page, 'client-extract-progress', { phase: 'unpacking', currentEntry: 1, totalEntries: 1 });

  // Installed, and patches are due: the update starts without a second button to find.
  page.table.get_app_info = info({ wow_installed: true, patch_update_available: true, patch_latest_version: '12' });
  await emit(page, 'download-full-client-done', [true, null]);
  await page.clock.runFor(100); // the displays follow once per animation frame
  await waitForText(page, '#patch-progress-text', 'Checking for updates...');
  assert.equal(page.calls.filter((c) => c.cmd === 'install_patches').length, 1);
  assert.equal(await textOf(page, '#btn-launch-or-update'), 'Updating…');
  assert.equal(await page.isEnabled('#btn-launch-or-update'), false);

  page.table.get_app_info = info({ wow_installed: true, client_version: '12' });
  await emit(page, 'patch-install-done', [true, null]);
  await page.clock.runFor(1000);
  await waitForText(page, '#btn-launch-or-update', 'Launch Frostmarch');
  await tabTo(page, '#btn-launch-or-update');
  await page.keyboard.press('Enter');
  await waitForText(page, '#btn-launch-or-update', 'Starting…');
  assert.equal(await page.getAttribute('#btn-launch-or-update', 'aria-disabled'), 'true');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Space');
  assert.equal(await focusedId(page), 'btn-launch-or-update', 'the button keeps the focus while it waits');
  await page.clock.runFor(5000);
  await waitForText(page, '#btn-launch-or-update', 'Launch Frostmarch');
  assert.equal(page.calls.filter((c) => c.cmd === 'launch_wow').length, 1, 'one game, however often it is pressed');
  await page.keyboard.press('Enter');
  await waitForText(page, '#btn-launch-or-update', 'Starting…');
  assert.equal(page.calls.filter((c) => c.cmd === 'launch_wow').length, 2);
  assert.deepEqual(page.alerts, []);
  await page.context().close();
});

test('a fresh install with no patches due leaves Launch waiting; a failed launch frees the button at once', async () => {
  const page = await launcher({ download_full_client: null, install_patches: null, launch_wow: { error: 'Wow.exe not found' } });
  await page.click('#btn-download-client');
  page.table.get_app_info = info({ wow_installed: true });
  await emit(page, 'download-full-client-done', [true, null]);
  await waitForText(page, '#btn-launch-or-update', 'Launch Frostmarch');
  await page.waitForFunction(() => !document.querySelector('#btn-launch-or-update').disabled);
  assert.equal(page.calls.some((c) => c.cmd === 'install_patches'), false);

  await page.click('#btn-launch-or-update');
  await waitForText(page, '#btn-launch-or-update', 'Launch Frostmarch');
  assert.equal((await takeFailure(page)).raw, 'Wow.exe not found');
  assert.equal(await page.getAttribute('#btn-launch-or-update', 'aria-disabled'), 'false');

  // Patches that become due later are the player's choice again: no run starts by itself.
  page.table.get_app_info = info({ wow_installed: true, patch_update_available: true, patch_latest_version: '12' });
  await emit(page, 'patch-install-done', [true, null]);
  await waitForText(page, '#btn-launch-or-update', 'Update game');
  assert.equal(page.calls.some((c) => c.cmd === 'install_patches'), false);
  await page.context().close();
});

test('on a small window a news card reached by Tab is not hidden under the launch row', async () => {
  const news = JSON.stringify([1, 2, 3, 4, 5].map((n) => ({ title: `News ${n}`, date: `2026-03-0${n}`, body: '<p>Text.</p>' })));
  const page = await newPage(browser, { width: 420, height: 700 });
  await openMockLauncher(page, { get_app_info: info({ wow_installed: true }), get_news: news });
  await page.waitForFunction(() => document.querySelector('#loading-overlay').classList.contains('hidden'));
  await page.waitForFunction(() => document.querySelectorAll('#news-grid .news-card').length === 5);
  await tabTo(page, '#news-grid .news-card:nth-child(4)');
  const { card, row } = await page.evaluate(() => ({
    card: document.activeElement.getBoundingClientRect().bottom,
    row: document.querySelector('.launch-action').getBoundingClientRect().top,
  }));
  assert.ok(card <= row, `the card ends at ${card} px, under the launch row from ${row} px`);
  await page.context().close();
});
