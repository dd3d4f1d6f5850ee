'use strict';
// The main action in view at every window size, from the window's smallest to a large screen,
// without scrolling; from 1280 x 720 up the whole page fits, footer included, and at every size the
// footer stays clear of the launch row; and a large window used rather than left empty.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launchBrowser, newPage } = require('./support/browser');
const { openMockLauncher, emit, defaultCommands } = require('./support/mock-launcher');
const { screenshot } = require('./support/screenshots');
const { waitForStillness } = require('./support/wait');

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

// More news than fit in a small window: their cards scroll inside the news panel.
const NEWS = JSON.stringify([1, 2, 3, 4, 5, 6, 7].map((n) => ({ title: 'News ' + n, date: '2026-03-0' + n, body: '<p>Text.</p>' })));
const SIZES = [[480, 360], [420, 700], [1280, 720], [1920, 1080], [2560, 1440]];
const installed = { ...defaultCommands().get_app_info, wow_installed: true, client_version: '7',
  patch_update_available: true, patch_latest_version: '12' };

// Each state: its commands, what to do after start-up, and the button the player is there for.
const STATES = {
  'not installed': { commands: {}, main: '#btn-download-client' },
  downloading: {
    commands: { download_full_client: null },
    act: async (page) => {
      await page.click('#btn-download-client');
      await emit(page, 'client-download-progress', { bytesDownloaded: 1000, totalBytes: 4000 });
      // The sizes line comes with the first speed sample, a second later: the state at its tallest.
      await page.waitForFunction(() => document.querySelector('#progress-figures').textContent !== '');
    },
    main: '#btn-download-client',
  },
  // The tallest state: the bar, the sizes on disk and a hint of two or three lines.
  'connection lost': {
    commands: {
      download_full_client: null,
      get_install_space: { archive_bytes: 734003200, free_bytes: 52613349376, needed_bytes: 1468006400 },
      get_app_info: { ...defaultCommands().get_app_info, partial_client_download: { has_partial_client_download: true,
        partial_download_bytes: 308281344, partial_download_total: 734003200, partial_download_type: 'full' } },
    },
    act: async (page) => {
      await page.click('#btn-download-client');
      await emit(page, 'client-download-progress', { bytesDownloaded: 308281344, totalBytes: 734003200 });
      await emit(page, 'download-full-client-done', [false, 'error sending request for url (https://cdn.frostmarch.example/wow-updates/client/client.zip)', 'transient']);
      await page.waitForFunction(() => document.querySelector('#progress-hint').textContent !== '');
    },
    main: '#btn-download-client',
  },
  'update due': { commands: { get_app_info: installed }, main: '#btn-launch-or-update' },
  patching: {
    commands: { get_app_info: installed, install_patches: null },
    act: (page) => page.click('#btn-launch-or-update'),
    main: '#patch-download-row',
  },
  // A repair shows in the launch row, where the patch display goes.
  repairing: {
    commands: { get_app_info: installed, repair_client: null, get_config_wtf_status: { config_found: false } },
    act: async (page) => {
      await page.click('#btn-settings');
      await page.click('#settings-repair-btn');
      await page.waitForFunction(() => document.querySelector('#settings-repair-btn').textContent === 'Pause repair');
      await page.click('#settings-modal-close');
      await emit(page, 'client-repair-progress', { phase: 'repairing', currentEntry: 0, totalEntries: 2,
        fileName: 'Data/common.MPQ', bytesDownloaded: 1048576, totalBytes: 4194304 });
    },
    main: '#repair-row',
  },
};

function placement(page, selector) {
  return page.evaluate((sel) => {
    const box = document.querySelector(sel).getBoundingClientRect();
    const content = document.querySelector('.main-layout').getBoundingClientRect();
    const version = document.querySelector('#launcher-version').getBoundingClientRect();
    const launchRow = document.querySelector('.launch-action').getBoundingClientRect();
    const news = document.querySelector('.news-panel').getBoundingClientRect();
    return {
      rowWithinPanels: launchRow.left >= news.left - 0.5 && launchRow.right <= news.right + 0.5,
      footerBelowLaunchRow: version.top >= launchRow.bottom,
      // A news grid short of room scrolls whole cards; it does not squeeze them.
      cardsWhole: [...document.querySelectorAll('.news-card')].every((card) => card.scrollHeight <= card.clientHeight),
      footerInView: version.bottom <= window.innerHeight && document.documentElement.scrollHeight <= window.innerHeight,
      inView: box.top >= 0 && box.left >= 0 && box.bottom <= window.innerHeight && box.right <= window.innerWidth && box.height > 0,
      horizontalOverflow: document.documentElement.scrollWidth > window.innerWidth,
      contentWidth: content.width,
      contentBottom: content.bottom,
    };
  }, selector);
}

test('the main action is in view at every window size, and a large window is used', async () => {
  for (const [width, height] of SIZES) {
    for (const [name, state] of Object.entries(STATES)) {
      const page = await newPage(browser, { width, height });
      await openMockLauncher(page, { get_news: NEWS, ...state.commands });
      await page.waitForFunction(() => document.querySelector('#loading-overlay').classList.contains('hidden'));
      if (state.act) await state.act(page);
      await page.waitForSelector(state.main, { state: 'visible' });
      await waitForStillness(page); // the content's fade-in
      const facts = await placement(page, state.main);
      const where = `${name} at ${width}x${height}`;
      assert.equal(facts.inView, true, `${state.main} in view: ${where}`);
      assert.equal(facts.horizontalOverflow, false, where);
      assert.equal(facts.footerBelowLaunchRow, true, `footer below the launch row: ${where}`);
      assert.equal(facts.cardsWhole, true, `whole news cards: ${where}`);
      assert.equal(facts.rowWithinPanels, true, `launch row no wider than the panels: ${where}`);
      if (width >= 1280) assert.equal(facts.footerInView, true, `footer in view: ${where}`);
      if (width === 2560) {
        assert.ok(facts.contentWidth >= 1200, `content ${facts.contentWidth} px wide: ${where}`);
        assert.ok(facts.contentBottom >= height * 0.6, `content ends at ${facts.contentBottom} px: ${where}`);
      }
      await screenshot(page, 'size-' + name.replace(/ /g, '-'));
      await page.context().close();
    }
  }
});
