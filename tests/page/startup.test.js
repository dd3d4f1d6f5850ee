'use strict';
// Start-up through the web shell: the main content with its info rows, or the launcher
// update dialog when the CDN offers a newer launcher.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { launchBrowser, newPage } = require('./support/browser');
const { openLauncher, waitForStartup } = require('./support/real-launcher');
const { textOf, waitForClass, waitForFile, takeFailure } = require('./support/wait');
const { screenshot } = require('./support/screenshots');

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

const infoRows = (page) => page.$$eval('#info-grid dt, #info-grid dd', (els) => els.map((e) => e.textContent));

test('without a launcher update the main content shows the game folder and what to do', async (t) => {
  const launcher = await openLauncher(await newPage(browser), { cdnFiles: {} });
  t.after(() => launcher.close());
  const { page, gameDir } = launcher;
  assert.equal(await page.title(), 'WoW Frostmarch Launcher');
  await waitForStartup(page);
  await waitForClass(page, '.main-layout', 'visible');
  assert.equal(await page.getAttribute('#loading-overlay', 'aria-hidden'), 'true');
  assert.equal(await page.isVisible('#update-modal-overlay'), false);
  assert.deepEqual(await infoRows(page), ['Game folder', gameDir, 'WoW installed', 'No']);
  assert.equal(await textOf(page, '#launcher-version'), 'Launcher v1.0.0');
  assert.equal(await textOf(page, '#btn-download-client'), 'Download client');
  assert.equal(await page.isEnabled('#btn-download-client'), true);
  assert.equal(await page.getAttribute('#btn-download-client', 'title'), null);
  assert.equal(await textOf(page, '#btn-launch-or-update'), 'Launch Frostmarch');
  assert.equal(await page.isEnabled('#btn-launch-or-update'), false);
  assert.equal(await page.isVisible('#client-version-line'), false);
});

test('an installed game hides the download panel and can be launched', async (t) => {
  const launcher = await openLauncher(await newPage(browser), {
    cdnFiles: {},
    gameFiles: { 'Wow.exe': '#!/bin/sh\nexit 0\n', 'manifest.json': '{"version": "3.3.5a"}' },
  });
  t.after(() => launcher.close());
  const { page } = launcher;
  await waitForStartup(page);
  await waitForClass(page, '.main-layout', 'visible');
  assert.equal(await page.isVisible('#client-download-panel'), false);
  assert.equal(await textOf(page, '#client-version-line'), '3.3.5a');
  assert.equal(await page.isEnabled('#btn-launch-or-update'), true);
});

test('a forced launcher update that fails verification says why and lets the player go on and launch', async (t) => {
  const launcher = await openLauncher(await newPage(browser), {
    cdnFiles: {
      'launcher/latest.json': JSON.stringify({ version: '1.2.0', file: 'launcher/unsigned-launcher' }),
      'launcher/unsigned-launcher': 'a launcher nobody signed',
    },
    gameFiles: { 'Wow.exe': '#!/bin/sh\ntouch launched\n' },
  });
  t.after(() => launcher.close());
  const { page, gameDir } = launcher;
  fs.chmodSync(path.join(gameDir, 'Wow.exe'), 0o755);
  await waitForStartup(page);
  await waitForClass(page, '#update-modal-overlay', 'visible');
  assert.equal(await page.getAttribute('#update-modal-overlay', 'aria-hidden'), 'false');
  assert.equal(await textOf(page, '#update-modal-title'), 'Launcher update available (v1.2.0)');
  assert.equal(await page.isVisible('#update-modal-version'), false);
  assert.equal(await page.isVisible('#btn-skip-update'), false);
  assert.equal(await page.isVisible('.main-layout'), false);

  await page.click('#btn-download-restart');
  const failure = await takeFailure(page);
  assert.match(failure.raw, /verification/);
  assert.equal(failure.sentence, 'The new launcher could not be verified as coming from the server\'s team, so it was not installed.');
  await page.waitForFunction(() => !document.querySelector('#btn-download-restart').disabled);
  assert.equal(await textOf(page, '#update-modal-version'), 'v1.2.0 could not be installed: ' + failure.sentence);
  assert.equal(await page.isVisible('#update-modal-loading'), false);
  assert.equal(await page.$eval('.update-modal', (el) => el.classList.contains('updating')), false);
  assert.equal(await textOf(page, '#btn-skip-update'), 'Continue with this launcher');
  await screenshot(page, 'launcher-update-failed');

  await page.click('#btn-skip-update');
  await waitForClass(page, '.main-layout', 'visible');
  await waitForClass(page, '#update-modal-overlay', 'visible', false);
  await page.click('#btn-launch-or-update');
  await waitForFile(path.join(gameDir, 'launched'));
  assert.deepEqual(page.alerts, []);
});

test('after an update whose swap could not replace the launcher the dialog says why and lets the player go on', async (t) => {
  const launcher = await openLauncher(await newPage(browser), {
    cdnFiles: { 'launcher/latest.json': JSON.stringify({ version: '1.2.0', file: 'launcher/new-launcher.exe' }) },
    gameFiles: { 'launcher-update-failed.txt': 'The launcher file was still in use.\r\n' },
  });
  t.after(() => launcher.close());
  const { page } = launcher;
  await waitForStartup(page);
  await waitForClass(page, '#update-modal-overlay', 'visible');
  assert.match(await textOf(page, '#update-modal-version'), /^The last update could not replace this launcher because its file was in use/);
  assert.equal(await textOf(page, '#btn-skip-update'), 'Continue with this launcher');
  await page.click('#btn-skip-update');
  await waitForClass(page, '.main-layout', 'visible');
});
