'use strict';
// Debian's Chromium driven by playwright-core, with a fresh profile per launch.
const { chromium } = require('playwright-core');

const CHROMIUM = process.env.FROSTMARCH_CHROMIUM || '/usr/bin/chromium';
const CHROMIUM_ARGS = [
  '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--no-first-run',
];

async function launchBrowser() {
  // launch() gives every browser its own new temporary user-data-dir.
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
}

// Opens a page that records alert texts instead of blocking on them.
async function newPage(browser, viewport = { width: 1280, height: 800 }) {
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  page.alerts = [];
  page.on('dialog', async (dialog) => {
    page.alerts.push(dialog.message());
    await dialog.dismiss().catch(() => {});  // the page may be navigating away
  });
  page.consoleErrors = [];
  page.on('pageerror', (err) => page.consoleErrors.push(String(err)));
  return page;
}

module.exports = { launchBrowser, newPage };
