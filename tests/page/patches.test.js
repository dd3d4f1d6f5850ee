'use strict';
// Updating an installed game to the newest patch release through the web shell.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { launchBrowser, newPage } = require('./support/browser');
const { openLauncher, waitForStartup } = require('./support/real-launcher');
const { randomBytes } = require('./support/fixtures');
const { textOf, waitForText, waitForClass, waitForFile, takeFailure } = require('./support/wait');
const { screenshot } = require('./support/screenshots');

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

test('"Update game" fetches the missing patch files with progress, then offers the launch', async (t) => {
  const versions = {
    versions: [{
      version: '12',
      files: [
        { name: 'patches/12/patch-4.MPQ' },
        { name: 'patches/12/patch-enUS-4.MPQ', dest: 'Data/enUS/patch-enUS-4.MPQ' },
        { name: 'patches/12/installed.MPQ' },
      ],
    }],
  };
  const launcher = await openLauncher(await newPage(browser), {
    cdnFiles: {
      'version.json': JSON.stringify(versions),
      'patches/12/patch-4.MPQ': randomBytes(1536 * 1024),
      'patches/12/patch-enUS-4.MPQ': randomBytes(1024 * 1024),
      'patches/12/installed.MPQ': 'never fetched',
    },
    limitRate: '512k',
    gameFiles: { 'Wow.exe': 'x', 'manifest.json': '{"version": "7"}', 'Data/installed.MPQ': 'present' },
  });
  t.after(() => launcher.close());
  const { page, gameDir } = launcher;
  await waitForStartup(page);
  await waitForClass(page, '.main-layout', 'visible');
  assert.equal(await textOf(page, '#btn-launch-or-update'), 'Update game');
  assert.equal(await textOf(page, '#client-version-line'), '3.3.5-7 (latest 12)');

  // Every text and bar width the display shows, in order.
  await page.evaluate(() => {
    window.__patchStates = [];
    const text = document.querySelector('#patch-progress-text');
    const bar = document.querySelector('#patch-progress-bar');
    new MutationObserver(() => window.__patchStates.push([text.textContent, bar.style.width]))
      .observe(document.querySelector('#patch-download-row'), { subtree: true, childList: true, characterData: true, attributes: true });
  });
  await page.click('#btn-launch-or-update');
  assert.equal(await page.isEnabled('#btn-launch-or-update'), false);
  await waitForText(page, '#patch-progress-text', /^Downloading patch-4\.MPQ \(1\/2\) \d+%$/);
  assert.equal(await page.getAttribute('#patch-download-row', 'aria-hidden'), 'false');
  await waitForText(page, '#patch-progress-speed', /^\d+(\.\d)? (KB|MB)\/s$/);
  await screenshot(page, 'patch-progress');

  await waitForText(page, '#btn-launch-or-update', 'Launch Frostmarch', 60000);
  assert.equal(await page.isEnabled('#btn-launch-or-update'), true);
  assert.equal(await textOf(page, '#client-version-line'), '3.3.5-12');
  await waitForClass(page, '#patch-download-row', 'visible', false);
  assert.deepEqual(page.alerts, []);
  const states = await page.evaluate(() => window.__patchStates);
  const texts = [...new Set(states.map(([text]) => text.replace(/\d+%$/, 'N%')))].filter((t) => t !== '');
  // "Checking for updates..." shows only when a frame is drawn before the first progress event.
  if (texts[0] === 'Checking for updates...') texts.shift();
  assert.deepEqual(texts, ['Downloading patch-4.MPQ (1/2) N%', 'Downloading patch-enUS-4.MPQ (2/2) N%',
    'Update complete.']);
  const secondFile = states.filter(([text]) => text.startsWith('Downloading patch-enUS-4.MPQ'))
    .map(([, width]) => Number.parseFloat(width));
  assert.ok(secondFile.every((w) => w >= 50 && w <= 99), `bar while the second of two files loads: ${secondFile}`);
  assert.equal(fs.statSync(path.join(gameDir, 'Data/patch-4.MPQ')).size, 1536 * 1024);
  assert.equal(fs.statSync(path.join(gameDir, 'Data/enUS/patch-enUS-4.MPQ')).size, 1024 * 1024);
});

test('a failed patch run leaves "Launch" reachable and offers the update again', async (t) => {
  const versions = { versions: [{ version: '13', files: [{ name: 'patches/13/missing.MPQ' }] }] };
  const launcher = await openLauncher(await newPage(browser), {
    cdnFiles: { 'version.json': JSON.stringify(versions) },
    gameFiles: { 'Wow.exe': '#!/bin/sh\ntouch launched\n', 'manifest.json': '{"version": "12"}' },
  });
  t.after(() => launcher.close());
  const { page, gameDir } = launcher;
  fs.chmodSync(path.join(gameDir, 'Wow.exe'), 0o755);
  await waitForStartup(page);
  await waitForClass(page, '.main-layout', 'visible');
  assert.equal(await textOf(page, '#btn-launch-or-update'), 'Update game');
  assert.equal(await page.isVisible('#btn-retry-update'), false);

  await page.click('#btn-launch-or-update');
  await waitForClass(page, '#failure-modal-overlay', 'visible');
  await screenshot(page, 'patch-run-failed');
  const failure = await takeFailure(page);
  assert.match(failure.raw, /^404 Not Found /);
  assert.equal(failure.sentence, 'A file the launcher needs is missing on the game\'s download server.');
  await waitForText(page, '#btn-launch-or-update', 'Launch Frostmarch');
  assert.equal(await page.isEnabled('#btn-launch-or-update'), true);
  assert.equal(await page.isVisible('#btn-retry-update'), true);

  await page.click('#btn-launch-or-update');
  await waitForFile(path.join(gameDir, 'launched'));

  // The retry runs the update again; it fails the same way and the game stays playable.
  await page.click('#btn-retry-update');
  await takeFailure(page);
  await waitForText(page, '#btn-launch-or-update', 'Launch Frostmarch');
  assert.equal(await page.isVisible('#btn-retry-update'), true);
});
