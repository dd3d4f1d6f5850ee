'use strict';
// Installing the client from the test CDN through the web shell: download with pause and
// resume, unpacking, and a connection lost on the way.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { launchBrowser, newPage } = require('./support/browser');
const { openLauncher, waitForStartup } = require('./support/real-launcher');
const { randomBytes, clientOnCdn } = require('./support/fixtures');
const { textOf, waitForText, waitForClass } = require('./support/wait');
const { screenshot } = require('./support/screenshots');

const CONNECTION_LOST = 'Connection lost. Click the button again to resume.';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

// About 2 MiB at 256 KiB/s: long enough to act while the transfer runs.
function clientFiles() {
  return clientOnCdn({
    'Wow.exe': 'MZ-not-really-a-windows-program',
    'Data/common.MPQ': randomBytes(2 * 1024 * 1024),
    'Data/enUS/locale-enUS.MPQ': randomBytes(4096),
  });
}

async function waitForPercent(page, minimum) {
  await page.waitForFunction((min) => {
    const match = /^Downloading client\.\.\. (\d+)%$/.exec(document.querySelector('#progress-text').textContent);
    return match && Number(match[1]) >= min;
  }, minimum, { timeout: 60000 });
  return Number(/(\d+)%/.exec(await textOf(page, '#progress-text'))[1]);
}

async function waitForInstalled(page) {
  await page.waitForFunction(() => document.querySelector('#progress-text').textContent === 'Installation complete.'
    || document.querySelector('#client-download-panel').classList.contains('hidden'), null, { timeout: 120000 });
  await waitForClass(page, '#client-download-panel', 'hidden');
  assert.equal(await page.isEnabled('#btn-launch-or-update'), true);
  assert.equal(await textOf(page, '#client-version-line'), '3.3.5');
}

test('download, pause, resume and unpack the client', async (t) => {
  const launcher = await openLauncher(await newPage(browser), { cdnFiles: clientFiles(), limitRate: '256k' });
  t.after(() => launcher.close());
  const { page, gameDir } = launcher;
  await waitForStartup(page);

  await page.click('#btn-download-client');
  await waitForText(page, '#btn-download-client', 'Pause download');
  assert.equal(await page.isEnabled('#btn-launch-or-update'), false);
  const before = await waitForPercent(page, 3);
  await page.click('#btn-download-client');
  await waitForText(page, '#btn-download-client', 'Resume download');
  assert.match(await page.getAttribute('#btn-download-client', 'class'), /\bresume\b/);
  // The paused display keeps the bar and what is on disk.
  await waitForText(page, '#progress-text', /^Download paused at \d+%\.$/);
  await waitForText(page, '#progress-figures', /^\d+(\.\d+)? (KB|MB) of 2\.0 MB on disk$/);
  assert.deepEqual(page.alerts, []);
  const partial = fs.statSync(path.join(gameDir, 'Cache/WL/client.zip')).size;
  assert.ok(partial > 0, 'the partial archive stays on disk');

  await page.click('#btn-download-client');
  const after = await waitForPercent(page, 0);
  assert.ok(after >= before, `resumed at ${after} % after pausing at ${before} %`);
  await waitForText(page, '#progress-speed', /^\d+(\.\d)? (KB|MB)\/s$/);
  await screenshot(page, 'client-download');
  // The unpacking and "Installation complete." may come and go while the screenshot is taken.
  await waitForInstalled(page);
  assert.ok(fs.existsSync(path.join(gameDir, 'Wow.exe')));
  assert.equal(fs.statSync(path.join(gameDir, 'Data/common.MPQ')).size, 2 * 1024 * 1024);
  assert.equal(fs.existsSync(path.join(gameDir, 'Cache/WL/client.zip')), false);
  assert.deepEqual(page.alerts, []);
});

test('a CDN that goes away mid-download: "Connection lost", then a click resumes it', async (t) => {
  const launcher = await openLauncher(await newPage(browser), { cdnFiles: clientFiles(), limitRate: '256k' });
  t.after(() => launcher.close());
  const { page, cdn } = launcher;
  await waitForStartup(page);

  await page.click('#btn-download-client');
  await waitForPercent(page, 3);
  await cdn.takeDown();
  // The transfer retries for about ten seconds before it gives up.
  await waitForText(page, '#progress-text', CONNECTION_LOST, 90000);
  // What reached the disk stays in the bar and the figures.
  assert.notEqual(await page.$eval('#progress-bar', (el) => el.style.width), '0%');
  await waitForText(page, '#progress-figures', /^\d+(\.\d+)? (KB|MB) of 2\.0 MB on disk$/);
  assert.deepEqual(page.alerts, []);
  await waitForText(page, '#btn-download-client', 'Resume download');

  await cdn.bringBack();
  await page.click('#btn-download-client');
  await waitForInstalled(page);
  assert.deepEqual(page.alerts, []);
});
