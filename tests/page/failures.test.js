'use strict';
// Failures a player meets, each forced for real (the CDN stopped, an untrusted certificate, a
// folder the launcher may not write, a drive too small): the page says what happened in a plain
// sentence, and an installed game can still be started.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { launchBrowser, newPage } = require('./support/browser');
const { openLauncher, waitForStartup } = require('./support/real-launcher');
const { randomBytes, clientOnCdn } = require('./support/fixtures');
const { textOf, waitForText, waitForClass, waitForFile, takeFailure } = require('./support/wait');
const { screenshot } = require('./support/screenshots');

const UNREACHABLE = /^The launcher cannot reach the game's download server \(127\.0\.0\.1(:\d+)?\)\./;
const NOBODY = 65534;

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

const installedGame = {
  'Wow.exe': '#!/bin/sh\ntouch launched\n',
  'manifest.json': '{"version": "7"}',
};

function clientFiles() {
  return clientOnCdn({ 'Wow.exe': 'MZ-test', 'Data/common.MPQ': randomBytes(2 * 1024 * 1024) });
}

function patchFiles() {
  return {
    'version.json': JSON.stringify({ versions: [{ version: '12', files: [{ name: 'patches/12/patch-4.MPQ' }] }] }),
    'patches/12/patch-4.MPQ': randomBytes(2 * 1024 * 1024),
  };
}

// A 1 MiB tmpfs as the game folder, holding the folder's files again (the row's release unmounts it).
function smallDrive(dir) {
  const saved = fs.readFileSync(path.join(dir, 'config.json'));
  execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=1m', 'tmpfs', dir]);
  fs.writeFileSync(path.join(dir, 'config.json'), saved);
}

const rows = [
  {
    name: 'CDN down at start, game not installed',
    options: {},
    act: async (page) => {
      await waitForText(page, '#install-space', UNREACHABLE);
      await page.click('#btn-download-client');
      // No connection was made: nothing is said to be lost, and the line above the button tells
      // the failure once, with no second copy below it.
      await waitForText(page, '#btn-download-client', 'Download client', 60000);
      await waitForClass(page, '#progress-section', 'visible', false);
      assert.equal(await textOf(page, '#progress-hint'), '');
      assert.doesNotMatch(await page.evaluate(() => document.body.innerText), /Connection lost/);
      await screenshot(page, 'failure-cdn-down-at-start');
      return textOf(page, '#install-space');
    },
    sentence: UNREACHABLE,
  },
  {
    name: 'CDN down at start, game installed',
    options: { gameFiles: installedGame },
    act: async (page) => {
      await waitForText(page, '#btn-launch-or-update', 'Launch Frostmarch');
      return null;
    },
    launches: true,
  },
  {
    name: 'CDN down mid-download',
    options: { cdnFiles: clientFiles(), limitRate: '256k' },
    act: async (page, launcher) => {
      await page.click('#btn-download-client');
      await waitForText(page, '#progress-text', /^Downloading client\.\.\. ([3-9]|\d\d)%$/, 60000);
      await launcher.cdn.takeDown();
      await waitForText(page, '#progress-text', 'Connection lost. Click the button again to resume.', 90000);
      return textOf(page, '#progress-hint');
    },
    sentence: UNREACHABLE,
  },
  {
    name: 'CDN down mid-patch',
    options: { cdnFiles: patchFiles(), limitRate: '256k', gameFiles: installedGame },
    act: async (page, launcher) => {
      await waitForText(page, '#btn-launch-or-update', 'Update game');
      await page.click('#btn-launch-or-update');
      await waitForText(page, '#patch-progress-text', /^Downloading patch-4\.MPQ \(1\/1\) ([3-9]|\d\d)%$/, 60000);
      await launcher.cdn.takeDown();
      await waitForClass(page, '#failure-modal-overlay', 'visible', true, 90000);
      await screenshot(page, 'failure-cdn-down-mid-patch');
      return (await takeFailure(page)).sentence;
    },
    sentence: UNREACHABLE,
    launches: true,
  },
  {
    name: 'untrusted certificate',
    options: { cdnFiles: clientFiles(), trustCdn: false },
    act: async (page) => {
      await page.click('#btn-download-client');
      const failure = await takeFailure(page, 60000);
      assert.match(failure.raw, /certificate was not accepted/);
      return failure.sentence;
    },
    sentence: /^The download server \(127\.0\.0\.1:\d+\) showed a security certificate this computer does not trust/,
  },
  {
    name: 'read-only game folder, launcher run by another user',
    options: { cdnFiles: clientFiles(), uid: NOBODY, prepareGameFolder: (dir) => fs.chmodSync(dir, 0o755) },
    act: async (page, launcher) => {
      await page.click('#btn-download-client');
      await waitForClass(page, '#failure-modal-overlay', 'visible', true, 60000);
      await screenshot(page, 'failure-read-only-folder');
      const failure = await takeFailure(page);
      assert.equal(failure.where, launcher.gameDir);
      assert.match(failure.step, /write access/);
      return failure.sentence;
    },
    sentence: /^The launcher is not allowed to write in the game folder\.$/,
  },
  {
    name: 'a drive too small for the game',
    options: { cdnFiles: clientFiles(), prepareGameFolder: smallDrive },
    act: async (page, launcher) => {
      await waitForText(page, '#install-space', /not enough free space$/);
      await page.click('#btn-download-client');
      const failure = await takeFailure(page, 60000);
      assert.equal(failure.where, launcher.gameDir);
      assert.equal(fs.existsSync(path.join(launcher.gameDir, 'Cache/WL/client.zip')), false);
      return failure.sentence;
    },
    release: (dir) => execFileSync('umount', ['-l', dir]),
    // The figures of the room check beside the sentence, not only behind "Details".
    sentence: /^The game folder's drive does not have enough free space for the game\. It needs \d[\d.]* [KMG]?B and \d[\d.]* [KMG]?B are free\.$/,
  },
];

for (const row of rows) {
  test(row.name, async () => {
    const launcher = await openLauncher(await newPage(browser), row.options);
    try {
      const { page, gameDir } = launcher;
      if (fs.existsSync(path.join(gameDir, 'Wow.exe'))) fs.chmodSync(path.join(gameDir, 'Wow.exe'), 0o755);
      await waitForStartup(page);
      await waitForClass(page, '.main-layout', 'visible');
      const sentence = await row.act(page, launcher);
      if (row.sentence) assert.match(sentence, row.sentence);
      assert.deepEqual(page.alerts, []);
      if (row.launches) {
        await waitForText(page, '#btn-launch-or-update', 'Launch Frostmarch');
        await page.click('#btn-launch-or-update');
        await waitForFile(path.join(gameDir, 'launched'));
      }
    } finally {
      if (row.release) row.release(launcher.gameDir);  // also after a failed assertion
      await launcher.close();
    }
  });
}
