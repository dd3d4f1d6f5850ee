'use strict';
// The look: window-width breakpoints, background fade-in, snowfall, and screenshots at the
// three reference sizes for a person to look at.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { launchBrowser, newPage } = require('./support/browser');
const { startCdn, makeGameFolder, startLauncher, waitForStartup } = require('./support/real-launcher');
const { waitForClass, waitForStillness } = require('./support/wait');
const { pauseClockAt } = require('./support/clock');
const { screenshot } = require('./support/screenshots');

const DAY = 24 * 60 * 60 * 1000;
const NEWS = JSON.stringify([
  {
    title: 'Season of the Frozen March begins',
    date: new Date(Date.now() - 2 * DAY).toISOString().slice(0, 10),
    body: '<h3 class="news-subheading">What is new</h3><p>The citadel gates open on <b>Friday at 18:00</b>.</p>'
      + '<p>New raid, new mounts and a winter market in the valley.</p>'
      + '<h3 class="news-subheading">Good to know</h3><p>Read the <a href="https://frostmarch.example/season">season guide</a>.</p>',
  },
  { title: 'Maintenance on Thursday', date: new Date(Date.now() - 9 * DAY).toISOString().slice(0, 10), body: '<p>Two hours.</p>' },
  { title: 'Patch 12 notes', date: '2025-11-02', body: '<p>Fixes.</p>' },
]);

let browser;
let cdn;
let shell;
let gameDir;
before(async () => {
  browser = await launchBrowser();
  cdn = await startCdn({ 'news/latest.md': NEWS });
  gameDir = makeGameFolder(cdn, { 'WTF/Config.wtf': 'SET gxResolution "1920x1080"\r\nSET gxRefresh "144"\r\n' });
  shell = await startLauncher(gameDir, cdn);
});
after(async () => {
  await browser.close();
  await shell.stop();
  await cdn.stop();
  fs.rmSync(gameDir, { recursive: true, force: true });
});

async function open(viewport, prepare) {
  const page = await newPage(browser, viewport);
  if (prepare) await prepare(page);
  await page.goto(await shell.newAddress());
  await waitForStartup(page);
  return page;
}

function layoutFacts(page) {
  return page.evaluate(() => ({
    newsColumns: getComputedStyle(document.querySelector('#news-grid')).gridTemplateColumns.split(' ').length,
    iconButton: document.querySelector('#btn-settings').getBoundingClientRect().width,
    icon: document.querySelector('#btn-settings img').getBoundingClientRect().width,
    logo: document.querySelector('.logo').getBoundingClientRect().width,
    overflowX: document.documentElement.scrollWidth > window.innerWidth,
  }));
}

test('breakpoints at the reference sizes, with screenshots', async () => {
  const sizes = [
    // A window up to 1100 px tall gives the logo less room, so that the page fits its height.
    { width: 1920, height: 1080, newsColumns: 3, iconButton: 42, icon: 22, logo: 360 },
    { width: 1024, height: 768, newsColumns: 2, iconButton: 42, icon: 22, logo: 280 },
    { width: 600, height: 800, newsColumns: 1, iconButton: 36, icon: 18, logo: 260 },
  ];
  for (const size of sizes) {
    const page = await open({ width: size.width, height: size.height });
    await waitForClass(page, '.main-layout', 'visible');
    await waitForClass(page, '#bg-image', 'loaded');
    await page.waitForSelector('#news-grid .news-card');
    await waitForStillness(page);
    const facts = await layoutFacts(page);
    assert.deepEqual(facts, {
      newsColumns: size.newsColumns, iconButton: size.iconButton, icon: size.icon, logo: size.logo, overflowX: false,
    }, `${size.width}x${size.height}`);
    await screenshot(page, 'main');
    if (size.width === 1920) {
      await page.click('#news-grid .news-card');
      await waitForClass(page, '#news-modal-overlay', 'visible');
      await waitForStillness(page);
      await screenshot(page, 'news-dialog');
      await page.click('#news-modal-close');
      await page.click('#btn-settings');
      await waitForClass(page, '#settings-modal-overlay', 'visible');
      await waitForStillness(page);
      await screenshot(page, 'settings-dialog');
    }
    await page.context().close();
  }
});

test('a missing background picture still fades in the layer over the page colour', async () => {
  const page = await open({ width: 1024, height: 768 },
    (p) => p.route(/wow-lich-bg\.jpeg/, (route) => route.abort()));
  await waitForClass(page, '#bg-image', 'loaded');
  const colour = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  assert.equal(colour, 'rgb(10, 14, 28)');
  await page.context().close();
});

test('snowfall: 200 flakes, a gust adds a burst that is gone 7 s later', async () => {
  const page = await open({ width: 1024, height: 768 }, async (p) => {
    // Randomness under the test's control: 0.1 makes the first wind change a gust.
    await p.addInitScript(() => { window.__random = 0.1; Math.random = () => window.__random; });
    await pauseClockAt(p, new Date('2026-01-01T00:00:00Z'));
  });
  const flakes = () => page.$$eval('#snowfall .snowflake', (els) => els.length);
  assert.equal(await flakes(), 200);
  assert.equal(await page.$eval('#snowfall', (el) => getComputedStyle(el).getPropertyValue('--wind-px').trim()), '60px');

  await page.clock.runFor(2300);
  assert.equal(await flakes(), 243);
  assert.equal(await page.$$eval('#snowfall .snowflake.burst.fast', (els) => els.length), 43);
  assert.equal(await page.$eval('#snowfall', (el) => el.style.getPropertyValue('--wind-px')), '-128px');

  await page.evaluate(() => { window.__random = 0.9; });
  await page.clock.runFor(7000);
  assert.equal(await flakes(), 200);
  assert.equal(await page.$eval('#snowfall', (el) => el.style.getPropertyValue('--wind-px')), '80px');
  await page.context().close();
});
