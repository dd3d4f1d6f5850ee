'use strict';
// What assistive technology and a player's system settings meet: axe-core finds no violation in
// any of the page's main states, and a system that asks for less motion gets no snow and no
// transitions.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launchBrowser, newPage } = require('./support/browser');
const { openMockLauncher, emit, defaultCommands } = require('./support/mock-launcher');
const { waitForClass, waitForText, waitForStillness } = require('./support/wait');

/* global axe -- injected into the page from axe-core */

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

const NEWS = JSON.stringify([
  { title: 'Season of the Frozen March', date: '2026-03-08', body: '<p>Read the <a href="https://frostmarch.example/s">guide</a>.</p>' },
  { title: 'Maintenance', date: '2026-03-01', body: '<p>Two hours.</p>' },
]);
const installed = { ...defaultCommands().get_app_info, wow_installed: true, client_version: '7',
  patch_update_available: true, patch_latest_version: '12' };

// Each state: the scripted commands, then what brings the page into it.
const STATES = {
  'main, not installed': { commands: { get_news: NEWS } },
  'no news, info failed': { commands: { get_app_info: { error: 'Permission denied' } } },
  'client download': {
    commands: { download_full_client: null },
    act: async (page) => {
      await page.click('#btn-download-client');
      await emit(page, 'client-download-progress', { bytesDownloaded: 1048576, totalBytes: 734003200 });
      await waitForText(page, '#progress-text', 'Downloading client... 0%');
    },
  },
  'connection lost': {
    commands: { download_full_client: null },
    act: async (page) => {
      await page.click('#btn-download-client');
      await emit(page, 'download-full-client-done', [false, 'error sending request for url (https://cdn/client.zip)', 'transient']);
      await waitForText(page, '#progress-text', /^Connection lost/);
    },
  },
  'patch download': {
    commands: { get_news: NEWS, get_app_info: installed, install_patches: null },
    act: async (page) => {
      await page.click('#btn-launch-or-update');
      await emit(page, 'patch-progress', { fileCount: 2, fileIndex: 0, fileName: 'Data/patch-4.MPQ',
        bytesDownloaded: 1024, totalBytes: 4096, cumulativeBytes: 1024 });
      await waitForClass(page, '#patch-download-row', 'visible');
    },
  },
  'settings dialog': {
    commands: {
      get_app_info: installed,
      get_config_wtf_status: { config_found: true, executable: '/g/Wow.exe', game_root: '/g', refresh: '60',
        resolution: '1920x1080', window_mode: 'windowed' },
      get_display_modes: { refresh_rates: ['60'], resolutions: ['1920x1080'], window_modes: [['windowed', 'Windowed']] },
    },
    act: async (page) => {
      await page.click('#btn-settings');
      await waitForClass(page, '#settings-modal-overlay', 'visible');
    },
  },
  'news dialog': {
    commands: { get_news: NEWS },
    act: async (page) => {
      await page.click('#news-grid .news-card');
      await waitForClass(page, '#news-modal-overlay', 'visible');
    },
  },
  'launcher update dialog': {
    commands: { check_launcher_update: { available: true, remote_version: '1.4.0', file: 'x' }, is_launcher_dev: true },
    act: (page) => waitForClass(page, '#update-modal-overlay', 'visible'),
  },
};

async function axeViolations(page) {
  await page.addScriptTag({ path: require.resolve('axe-core/axe.min.js') });
  // Transitions settle first, so nothing is measured half faded in.
  await waitForStillness(page);
  const result = await page.evaluate(() => axe.run(document, { resultTypes: ['violations'] }));
  return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

test('axe-core finds no violations in the main states', async () => {
  for (const [name, state] of Object.entries(STATES)) {
    const page = await newPage(browser);
    await openMockLauncher(page, state.commands);
    await page.waitForFunction(() => document.querySelector('#loading-overlay').classList.contains('hidden'));
    if (state.act) await state.act(page);
    assert.deepEqual(await axeViolations(page), [], name);
    await page.context().close();
  }
});

function motionFacts(page) {
  return page.evaluate(() => ({
    flakes: document.querySelectorAll('.snowflake').length,
    snowShown: getComputedStyle(document.querySelector('#snowfall')).display !== 'none',
    buttonTransition: getComputedStyle(document.querySelector('#btn-download-client')).transitionDuration,
    backgroundTransition: getComputedStyle(document.querySelector('#bg-image')).transitionDuration,
  }));
}

test('less motion: no snow and no transitions, and the snow comes back when the setting goes', async () => {
  const page = await newPage(browser);
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await openMockLauncher(page);
  await page.waitForFunction(() => document.querySelector('#loading-overlay').classList.contains('hidden'));
  assert.deepEqual(await motionFacts(page), { flakes: 0, snowShown: false, buttonTransition: '0s', backgroundTransition: '0s' });

  await page.emulateMedia({ reducedMotion: 'no-preference' });
  await page.waitForFunction(() => document.querySelectorAll('.snowflake').length === 200);
  const facts = await motionFacts(page);
  assert.equal(facts.snowShown, true);
  assert.notEqual(facts.buttonTransition, '0s');

  await page.emulateMedia({ reducedMotion: 'reduce' });
  await page.waitForFunction(() => document.querySelectorAll('.snowflake').length === 0);
  await page.context().close();
});
