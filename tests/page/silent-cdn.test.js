'use strict';
// Start-up through the web shell against a CDN that takes connections and never answers, as a
// hung server does: the page does not wait for it, and the settings work while the start-up calls
// are still waiting for their answers.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');
const { launchBrowser, newPage } = require('./support/browser');
const { makeGameFolder, startLauncher } = require('./support/real-launcher');
const { textOf, waitForClass, waitForShown } = require('./support/wait');

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

// Accepts every connection and says nothing (nginx cannot be made to do this).
async function startSilentCdn() {
  const sockets = new Set();
  const server = net.createServer((socket) => {
    sockets.add(socket);
    socket.on('error', () => {});
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    baseUrl: `https://127.0.0.1:${server.address().port}/wow-updates`,
    connections: () => sockets.size,
    stop: () => {
      for (const socket of sockets) socket.destroy();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}

test('a CDN that never answers holds up neither the main content nor the settings', async () => {
  const cdn = await startSilentCdn();
  const original = 'SET gxResolution "1024x768"\r\nSET gxRefresh "60"\r\nSET gxWindow "1"\r\nSET gxMaximize "0"\r\n';
  // An installed game, so that the info report asks the CDN for the patch list.
  const gameDir = makeGameFolder(cdn, { 'Wow.exe': 'MZ', 'WTF/Config.wtf': original });
  const shell = await startLauncher(gameDir, null);
  const page = await newPage(browser);
  try {
    await page.goto(shell.url);
    await waitForClass(page, '.main-layout', 'visible');
    await page.click('#btn-settings');
    await waitForClass(page, '#settings-modal-overlay', 'visible');
    await waitForClass(page, '#settings-game-form', 'hidden', false);
    await page.selectOption('#settings-resolution', '1920x1080');
    await page.click('#settings-apply-btn');
    await waitForShown(page, '#settings-saved-msg');
    assert.equal(await textOf(page, '#settings-saved-msg'), 'Game settings saved.');
    assert.equal(fs.readFileSync(path.join(gameDir, 'WTF/Config.wtf'), 'utf8'),
      original.replace('1024x768', '1920x1080'));

    // The start-up calls are still at the CDN, unanswered: no info report, still loading, and the
    // buttons that need the report wait for it. The launcher gives up on a silent CDN after 30 s,
    // so this also shows that the steps above did not wait for the CDN.
    assert.ok(cdn.connections() > 0);
    assert.equal(await textOf(page, '#launcher-version'), '');
    assert.deepEqual(await page.$$eval('#info-grid dt, #info-grid dd', (els) => els.map((e) => e.textContent)),
      ['WoW installed', 'Checking the game folder…']);
    assert.equal(await page.isEnabled('#btn-download-client'), false);
    assert.equal(await page.isEnabled('#btn-launch-or-update'), false);
    assert.equal(await page.getAttribute('#loading-overlay', 'aria-hidden'), 'false');
  } finally {
    await page.context().close();
    await cdn.stop();
    await shell.stop();
    fs.rmSync(gameDir, { recursive: true, force: true });
  }
});
