'use strict';
// Page rules checked against a scripted bridge: states the real launcher cannot be put
// into on demand (developer mode, particular event payloads, single failing commands).
const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launchBrowser, newPage } = require('./support/browser');
const { openMockLauncher, emit, defaultCommands } = require('./support/mock-launcher');
const { textOf, waitForText, waitForClass, barWidth, takeFailure, failureOpen } = require('./support/wait');
const { pauseClockAt } = require('./support/clock');

/* global formatSpeed, describeFailure -- the page's own, handed to the tests by PAGE_FUNCTIONS */

// The page functions these tests call inside the page, with the modules that export them.
const PAGE_FUNCTIONS = { formatSpeed: 'progress.js', describeFailure: 'failures.js' };

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

async function launcher(commands, options) {
  const page = await newPage(browser);
  await openMockLauncher(page, commands, options);
  await page.waitForFunction(() => document.querySelector('#loading-overlay').classList.contains('hidden'));
  return page;
}

async function waitForCalls(page, done, timeout = 10000) {
  const deadline = Date.now() + timeout;
  while (!done(page.calls)) {
    if (Date.now() > deadline) throw new Error('bridge calls: ' + JSON.stringify(page.calls));
    await new Promise((r) => setTimeout(r, 50));
  }
}

async function calledUrls(page, count) {
  const urls = () => page.calls.filter((c) => c.cmd === 'open_browser_url').map((c) => c.args.url);
  await waitForCalls(page, () => urls().length >= count);
  return urls();
}

function info(changes) {
  return { ...defaultCommands().get_app_info, ...changes };
}

describe('launcher update dialog', () => {
  test('developer mode offers "Skip for now", which leads to the main content', async () => {
    const page = await launcher({
      check_launcher_update: { available: true, remote_version: '1.4.0', file: 'x' },
      is_launcher_dev: true,
    });
    assert.equal(await textOf(page, '#update-modal-title'), 'Launcher update available (v1.4.0)');
    assert.equal(await page.isVisible('#btn-skip-update'), true);
    assert.equal(await page.isVisible('.main-layout'), false);
    await page.click('#btn-skip-update');
    await waitForClass(page, '.main-layout', 'visible');
    assert.equal(await page.getAttribute('#update-modal-overlay', 'aria-hidden'), 'true');
    await page.context().close();
  });

  test('an available update without a version shows the main content', async () => {
    const page = await launcher({ check_launcher_update: { available: true, remote_version: '', file: 'x' } });
    await waitForClass(page, '.main-layout', 'visible');
    assert.equal(await page.isVisible('#update-modal-overlay'), false);
    await page.context().close();
  });

  test('failing start-up checks count as no update and no developer mode', async () => {
    const page = await launcher({ check_launcher_update: { error: 'offline' }, is_launcher_dev: { error: 'x' } });
    await waitForClass(page, '.main-layout', 'visible');
    await page.context().close();
  });
});

describe('info refresh', () => {
  const cases = [
    { version: '7', update: false, latest: null, line: '3.3.5-7' },
    { version: '3.3.5a', update: false, latest: null, line: '3.3.5a' },
    { version: '  ', update: false, latest: null, line: '3.3.5' },
    { version: '7', update: true, latest: '12', line: '3.3.5-7 (latest 12)' },
    { version: '3.3.5', update: true, latest: '', line: '3.3.5' },
  ];

  test('client version line and launch button mode follow each refresh', async () => {
    const page = await launcher({ get_app_info: info({ wow_installed: true }) });
    await waitForText(page, '#client-version-line', '3.3.5');
    for (const c of cases) {
      page.table.get_app_info = info({
        wow_installed: true, client_version: c.version, patch_update_available: c.update, patch_latest_version: c.latest,
      });
      // A finished patch run refreshes the info.
      await emit(page, 'patch-install-done', [true, null]);
      await waitForText(page, '#client-version-line', c.line);
      assert.equal(await page.isVisible('#client-version-line'), true);
      assert.equal(await textOf(page, '#btn-launch-or-update'), c.update ? 'Update game' : 'Launch Frostmarch');
    }
    page.table.get_app_info = info({ wow_installed: false, client_version: '7' });
    await emit(page, 'patch-install-done', [true, null]);
    await waitForText(page, '#client-version-line', '');
    assert.equal(await page.isVisible('#client-version-line'), false);
    assert.equal(await page.isEnabled('#btn-launch-or-update'), false);
    await page.context().close();
  });

  test('a failing info report shows one error row and keeps the markup state', async () => {
    const page = await launcher({ get_app_info: { error: 'Could not determine the game folder' } });
    assert.deepEqual(await page.$$eval('#info-grid dt, #info-grid dd', (els) => els.map((e) => e.textContent)),
      ['Error', 'Could not determine the game folder']);
    assert.equal(await page.isEnabled('#btn-launch-or-update'), true);
    assert.equal(await textOf(page, '#btn-download-client'), 'Download client');
    await page.click('#btn-website');
    assert.deepEqual(await calledUrls(page, 1), ['https://frostmarch.example/']);
    await page.context().close();
  });

  test('until the first report answers, Download and Launch wait and say why; the answer decides', async () => {
    const checking = 'Checking the game folder…';
    const cases = [
      { answer: info({ wow_installed: false }), download: true, launch: false, rows: ['Game folder', '/games/Frostmarch', 'WoW installed', 'No'], line: '' },
      { answer: info({ wow_installed: true, client_version: '7' }), download: false, launch: true, rows: ['Game folder', '/games/Frostmarch', 'WoW installed', 'Yes'], line: '3.3.5-7' },
      { answer: { error: 'Could not determine the game folder' }, download: true, launch: true, rows: ['Error', 'Could not determine the game folder'], line: '' },
    ];
    for (const c of cases) {
      let answer;
      const held = new Promise((resolve) => { answer = resolve; });
      const page = await newPage(browser);
      await openMockLauncher(page, {
        get_app_info: () => held,
        get_config_wtf_status: { config_found: false, game_root: '/games/Frostmarch', executable: '/games/Frostmarch/launcher' },
      });
      await page.waitForFunction(() => !!window.frostmarch);
      const rows = () => page.$$eval('#info-grid dt, #info-grid dd', (els) => els.map((e) => e.textContent));
      assert.deepEqual(await rows(), ['WoW installed', checking]);
      assert.equal(await page.isEnabled('#btn-download-client'), false);
      assert.equal(await page.isEnabled('#btn-launch-or-update'), false);
      assert.equal(await textOf(page, '#client-version-line'), checking);
      assert.equal(await page.isVisible('#client-version-line'), true);
      // The rest of the page is there meanwhile.
      await page.click('#btn-settings');
      await waitForClass(page, '#settings-modal-overlay', 'visible');

      answer(c.answer);
      await page.waitForFunction(() => document.querySelector('#loading-overlay').classList.contains('hidden'));
      const label = JSON.stringify(c.answer).slice(0, 60);
      assert.deepEqual(await rows(), c.rows, label);
      assert.equal(await page.isEnabled('#btn-download-client'), c.download, label);
      assert.equal(await page.isEnabled('#btn-launch-or-update'), c.launch, label);
      assert.equal(await textOf(page, '#client-version-line'), c.line, label);
      assert.equal(await page.isVisible('#client-version-line'), c.line !== '', label);
      await page.context().close();
    }
  });

  test('a settings file the launcher passed over is named in plain words until it is mended', async () => {
    const reason = 'config.json: trailing comma at line 3 column 1';
    const page = await launcher({ get_app_info: info({ config_file_error: reason }) });
    await waitForText(page, '#config-file-error',
      "The launcher's settings file is damaged: " + reason + '; the built-in server is used');
    assert.equal(await page.isVisible('#config-file-error'), true);
    // The info rows stay as they are beside it.
    assert.deepEqual(await page.$$eval('#info-grid dt', (els) => els.map((e) => e.textContent)), ['Game folder', 'WoW installed']);
    page.table.get_app_info = info({ config_file_error: null });
    await emit(page, 'patch-install-done', [true, null]);
    await waitForText(page, '#config-file-error', '');
    assert.equal(await page.isVisible('#config-file-error'), false);
    await page.context().close();
  });

  test('corner buttons open the reported addresses, falling back to the built-in ones', async () => {
    const page = await launcher({
      get_app_info: info({ website_url: '', bug_report_url: 'https://bugs.example/' }), open_browser_url: null,
    });
    await page.click('#btn-website');
    await page.click('#btn-bugreport');
    assert.deepEqual(await calledUrls(page, 2), ['https://frostmarch.example/', 'https://bugs.example/']);
    await page.context().close();
  });
});

describe('client download events', () => {
  const CONNECTION_LOST = 'Connection lost. Click the button again to resume.';
  // After a lost connection the report finds the 500 bytes on disk; otherwise nothing.
  const onDisk = info({ partial_client_download: {
    has_partial_client_download: true, partial_download_bytes: 500, partial_download_total: 1000, partial_download_type: 'full',
  } });
  const failures = [
    { error: 'error sending request for url (https://cdn/client.zip)', kind: 'transient', text: CONNECTION_LOST, alert: null },
    { error: 'request or response body error: reset', kind: 'transient', text: CONNECTION_LOST, alert: null },
    // The kind decides, not the words.
    { error: 'Connection lost', kind: 'failed', text: '', alert: 'Connection lost' },
    { error: 'Connection lost', text: '', alert: 'Connection lost' },
    { error: 'The server went away', kind: 'transient', text: CONNECTION_LOST, alert: null },
    // The report finds nothing on disk here, so the paused display goes.
    { error: 'Paused by user', kind: 'paused', text: '', alert: null },
    { error: 'Stopped', kind: 'paused', text: '', alert: null },
    { error: 'Paused by user', kind: 'failed', text: '', alert: 'Paused by user' },
    { error: null, text: '', alert: null },
    { error: 'SHA-256 mismatch', kind: 'damaged', text: '', alert: 'SHA-256 mismatch' },
  ];

  test('failure texts of the final event, in both payload shapes', async () => {
    const page = await launcher({ download_full_client: null });
    for (const f of failures) {
      for (const shape of ['array', 'object']) {
        const label = `${JSON.stringify(f.error)} (${f.kind}) as ${shape}`;
        page.alerts.length = 0;
        await page.click('#btn-download-client');
        await waitForText(page, '#btn-download-client', 'Pause download');
        await emit(page, 'client-download-progress', { bytesDownloaded: 500, totalBytes: 1000 });
        await waitForText(page, '#progress-text', 'Downloading client... 50%');
        // Without a kind the payload is the older two-element one, read as of no particular kind.
        const payload = shape === 'array'
          ? (f.kind ? [false, f.error, f.kind] : [false, f.error])
          : { ok: false, errMsg: f.error, ...(f.kind ? { kind: f.kind } : {}) };
        page.table.get_app_info = f.text ? onDisk : info({});
        await emit(page, 'download-full-client-done', payload);
        await waitForText(page, '#progress-text', f.text);
        await waitForClass(page, '#progress-section', 'visible', f.text !== '');
        // What is on disk stays in the bar and the figures.
        if (f.text) assert.equal(await barWidth(page, 'progress-bar'), '50%', label);
        if (f.text) assert.equal(await textOf(page, '#progress-figures'), '500 B of 1000 B on disk', label);
        if (f.text) assert.match(await textOf(page, '#progress-hint'), /then click the download button again: what is already downloaded is kept\./, label);
        if (f.alert) assert.equal((await takeFailure(page)).raw, f.alert, label);
        else assert.equal(await failureOpen(page), false, label);
        await waitForText(page, '#btn-download-client', f.text ? 'Resume download' : 'Download client');
        assert.equal(await page.isEnabled('#btn-download-client'), true, label);
      }
    }
    await page.context().close();
  });

  test('a click during a download pauses it instead of starting another', async () => {
    const page = await launcher({ download_full_client: null, pause_client_download: { error: 'ignored' } });
    await page.click('#btn-download-client');
    await waitForText(page, '#btn-download-client', 'Pause download');
    assert.equal(await page.isEnabled('#btn-launch-or-update'), false);
    await page.click('#btn-download-client');
    await waitForCalls(page, (calls) => calls.some((c) => c.cmd === 'pause_client_download'));
    assert.deepEqual(page.calls.map((c) => c.cmd).filter((c) => c.includes('client')),
      ['download_full_client', 'pause_client_download']);
    assert.deepEqual(page.alerts, []);
    await page.context().close();
  });

  test('progress without a total, unpacking and success', async () => {
    const page = await launcher({ download_full_client: null });
    await page.click('#btn-download-client');
    await emit(page, 'client-download-progress', { bytesDownloaded: 4096, totalBytes: 0 });
    await waitForText(page, '#progress-text', 'Downloading client...');
    assert.equal(await barWidth(page, 'progress-bar'), '0%');
    await emit(page, 'client-download-progress', { bytesDownloaded: 1000, totalBytes: 1000 });
    await waitForText(page, '#progress-text', 'Downloading client... 99%');
    await emit(page, 'client-extract-progress', { currentEntry: 1, phase: 'unpacking', totalEntries: 3 });
    await waitForText(page, '#progress-text', 'Unpacking game files... (1/3)');
    assert.equal(await barWidth(page, 'progress-bar'), '33%');
    assert.equal(await textOf(page, '#btn-download-client'), 'Unpacking...');
    assert.equal(await page.isEnabled('#btn-download-client'), false);
    await emit(page, 'client-extract-progress', { currentEntry: 2, phase: 'verifying', totalEntries: 3 });
    await emit(page, 'download-full-client-done', [true, null]);
    // Shown for 800 ms only: read text and bar in one look.
    await page.waitForFunction(() => document.querySelector('#progress-text').textContent === 'Installation complete.'
      && document.querySelector('#progress-bar').style.width === '100%');
    await waitForClass(page, '#progress-section', 'visible', false);
    await page.context().close();
  });

  test('failed starts: a connection error is told once above the button with no connection lost, another error alerts', async () => {
    const page = await launcher({ download_full_client: { error: 'error sending request for url (x)', kind: 'transient' } });
    await page.click('#btn-download-client');
    await waitForText(page, '#install-space', /Check your internet connection, then start the download\./);
    await waitForClass(page, '#progress-section', 'visible', false);
    assert.equal(await textOf(page, '#progress-hint'), '');
    await waitForText(page, '#btn-download-client', 'Download client');
    assert.equal(await failureOpen(page), false);

    page.table.download_full_client = { error: 'Wow.exe already exists' };
    await page.click('#btn-download-client');
    await waitForClass(page, '#progress-section', 'visible', false);
    assert.equal((await takeFailure(page)).raw, 'Wow.exe already exists');
    await page.context().close();
  });

  test('a start that cannot reach the CDN after the archive was thrown away shows nothing on disk', async () => {
    const page = await launcher({ download_full_client: null });
    await page.click('#btn-download-client');
    await emit(page, 'client-download-progress', { bytesDownloaded: 1000, totalBytes: 1000 });
    await waitForText(page, '#progress-text', 'Downloading client... 99%');
    await emit(page, 'download-full-client-done', [false, 'Client zip SHA256 mismatch: expected a got b', 'damaged']);
    await takeFailure(page);
    // The damaged archive is gone; the next start cannot reach the CDN.
    page.table.download_full_client = { error: 'error sending request for url (https://cdn/client.json)', kind: 'transient', place: 'https://cdn/client.json' };
    await page.click('#btn-download-client');
    await waitForCalls(page, (calls) => calls.filter((c) => c.cmd === 'get_app_info').length >= 3);
    await waitForText(page, '#install-space', /^The launcher cannot reach the game's download server \(cdn\)\./);
    await waitForClass(page, '#progress-section', 'visible', false);
    await waitForText(page, '#progress-figures', '');
    await page.context().close();
  });
});

describe('patch progress', () => {
  const events = [
    { p: { bytesDownloaded: 50, cumulativeBytes: 150, fileCount: 4, fileIndex: 1, fileName: 'a/b/patch-4.MPQ', totalBytes: 100 }, text: 'Downloading patch-4.MPQ (2/4) 38%', width: '37.5%' },
    { p: { bytesDownloaded: 100, cumulativeBytes: 400, fileCount: 4, fileIndex: 3, fileName: 'patch-Z.MPQ', totalBytes: 100 }, text: 'Downloading patch-Z.MPQ (4/4) 99%', width: '99%' },
    { p: { bytesDownloaded: 7, fileCount: 2, fileIndex: 0, fileName: '', totalBytes: 0 }, text: 'Downloading file (1/2)', width: '0%' },
    { p: { fileCount: 3, fileName: 'Data/' }, text: 'Downloading file (1/3)', width: '0%' },
    { p: { bytesDownloaded: 30, fileCount: 2, fileIndex: 1, fileName: 'patches/12/patch-4.MPQ', totalBytes: 120, delta: true }, text: 'Updating patch-4.MPQ (small update, 2/2) 63%', width: '62.5%' },
    { p: { bytesDownloaded: 30, fileCount: 2, fileIndex: 1, fileName: 'patch-4.MPQ', totalBytes: 120, delta: 'yes' }, text: 'Downloading patch-4.MPQ (2/2) 63%', width: '62.5%' },
  ];

  test('patch-progress texts and percentages', async () => {
    const page = await launcher({ get_app_info: info({ wow_installed: true, patch_update_available: true, patch_latest_version: '12' }), install_patches: null });
    await page.click('#btn-launch-or-update');
    await waitForText(page, '#patch-progress-text', 'Checking for updates...');
    assert.equal(await page.getAttribute('#patch-download-row', 'aria-hidden'), 'false');
    assert.equal(await page.isEnabled('#btn-launch-or-update'), false);
    for (const e of events) {
      await emit(page, 'patch-progress', { fileCount: 0, fileIndex: 0, fileName: 'ignored' });
      await emit(page, 'patch-progress', e.p);
      await waitForText(page, '#patch-progress-text', e.text);
      assert.equal(await barWidth(page, 'patch-progress-bar'), e.width, e.text);
    }
    // The speed timer shows the bytes of the run so far; once it is done there is no time left to tell.
    await page.waitForFunction(() => document.querySelector('#patch-progress-figures').textContent !== '');
    await emit(page, 'patch-install-done', [true, null]);
    await waitForText(page, '#patch-progress-text', 'Update complete.');
    assert.equal(await page.textContent('#patch-progress-figures'), '');
    assert.equal(await page.textContent('#patch-progress-speed'), '');
    assert.equal(await page.isEnabled('#btn-launch-or-update'), true);
    await waitForClass(page, '#patch-download-row', 'visible', false);
    assert.equal(await page.getAttribute('#patch-download-row', 'aria-hidden'), 'true');
    await page.context().close();
  });

  test('a failed patch run hides the display, alerts and leaves Launch with "Retry update"; a failed start re-enables both', async () => {
    const page = await launcher({
      get_app_info: info({ wow_installed: true, patch_update_available: true, patch_latest_version: '12' }),
      install_patches: null,
    });
    await page.click('#btn-launch-or-update');
    assert.equal(await page.isEnabled('#btn-launch-or-update'), false);
    await emit(page, 'patch-install-done', [false, '404 Not Found https://cdn/patch-4.MPQ', 'not-found']);
    await waitForClass(page, '#patch-download-row', 'visible', false);
    assert.equal((await takeFailure(page)).raw, '404 Not Found https://cdn/patch-4.MPQ');
    assert.equal(await page.isEnabled('#btn-launch-or-update'), true);
    assert.equal(await textOf(page, '#btn-launch-or-update'), 'Launch Frostmarch');
    assert.equal(await page.isVisible('#btn-retry-update'), true);

    page.table.install_patches = { error: 'version.json has no versions' };
    await page.click('#btn-retry-update');
    assert.equal((await takeFailure(page)).raw, 'version.json has no versions');
    await page.waitForFunction(() => !document.querySelector('#btn-launch-or-update').disabled);
    assert.equal(await textOf(page, '#btn-launch-or-update'), 'Launch Frostmarch');
    assert.equal(await page.isVisible('#btn-retry-update'), true);
    await waitForClass(page, '#patch-download-row', 'visible', false);
    assert.equal(await page.getAttribute('#patch-download-row', 'aria-hidden'), 'true');
    await page.context().close();
  });
});

test('a disabled launch button says why, under it and as its tooltip, until it can launch', async () => {
  const page = await launcher({ download_full_client: null, install_patches: null });
  const reason = async () => ({
    line: await textOf(page, '#launch-blocked-reason'),
    title: await page.getAttribute('#btn-launch-or-update', 'title'),
    enabled: await page.isEnabled('#btn-launch-or-update'),
  });
  const blocked = (text) => ({ line: text, title: text, enabled: false });
  await waitForText(page, '#launch-blocked-reason', /./);
  assert.deepEqual(await reason(), blocked('The game is not installed yet. Install it above to play.'));
  assert.equal(await page.getAttribute('#btn-launch-or-update', 'aria-describedby'), 'launch-blocked-reason');

  await page.click('#btn-download-client');
  assert.deepEqual(await reason(), blocked('You can play once the game is downloaded and installed.'));
  // Installed with a patch due: the update starts by itself.
  page.table.get_app_info = info({ wow_installed: true, patch_update_available: true, patch_latest_version: '12' });
  await emit(page, 'download-full-client-done', [true, null]);
  await waitForText(page, '#launch-blocked-reason', 'You can play once the update is done.');
  assert.deepEqual(await reason(), blocked('You can play once the update is done.'));

  page.table.get_app_info = info({ wow_installed: true });
  await emit(page, 'patch-install-done', [true, null]);
  await waitForText(page, '#btn-launch-or-update', 'Launch Frostmarch');
  assert.deepEqual(await reason(), { line: '', title: null, enabled: true });
  assert.equal(await page.isVisible('#launch-blocked-reason'), false);
  await page.context().close();
});

test('speed texts', async () => {
  const page = await launcher({}, { pageFunctions: PAGE_FUNCTIONS });
  const texts = await page.evaluate(() => [1536, 1048576, 1023.6, 0, 3.4 * 1048576].map(formatSpeed));
  assert.deepEqual(texts, ['1.5 KB/s', '1.0 MB/s', '1024 B/s', '0 B/s', '3.4 MB/s']);
  await page.context().close();
});

test('the speed is sampled once a second and shows 0 B/s for a stalled transfer', async () => {
  const page = await newPage(browser);
  await pauseClockAt(page, new Date('2026-01-01T00:00:00Z'));
  await openMockLauncher(page, { download_full_client: null });
  await page.clock.runFor(100);
  await page.click('#btn-download-client');
  await emit(page, 'client-download-progress', { bytesDownloaded: 0, totalBytes: 10485760 });
  await page.clock.runFor(1000);
  await emit(page, 'client-download-progress', { bytesDownloaded: 2097152, totalBytes: 10485760 });
  await page.clock.runFor(1000);
  await waitForText(page, '#progress-speed', '2.0 MB/s');
  await page.clock.runFor(1000);
  await waitForText(page, '#progress-speed', '0 B/s');
  await page.context().close();
});

describe('news', () => {
  test('a failing news request says so', async () => {
    const page = await launcher({ get_news: { error: 'offline' } });
    await waitForText(page, '#news', 'Could not load news.');
    assert.match(await page.getAttribute('#news', 'class'), /\bempty\b/);
    assert.equal(await page.isVisible('#news-grid'), false);
    await page.context().close();
  });

  test('a null item shows the document as plain text', async () => {
    const text = '[{"title": "A", "date": "2024-01-01"}, null]';
    const page = await launcher({ get_news: text });
    await waitForText(page, '#news-grid .news-card-title', 'News');
    assert.equal(await page.getAttribute('#news-grid .news-card', 'data-plain'), '1');
    await page.click('#news-grid .news-card');
    await waitForText(page, '#news-modal-body', text);
    await page.context().close();
  });

  test('links in a news body open in the system browser and the page stays', async () => {
    const page = await launcher({
      get_news: JSON.stringify([{ title: 'A', body: '<p><a href="https://frostmarch.example/a?x=1&y=2">read</a></p>' }]),
      open_browser_url: null,
    });
    await page.click('#news-grid .news-card');
    await page.click('#news-modal-body a');
    assert.deepEqual(await calledUrls(page, 1), ['https://frostmarch.example/a?x=1&y=2']);
    assert.equal(new URL(page.url()).pathname, '/');
    await page.context().close();
  });
});

describe('honest progress', () => {
  const MB = 1048576;
  const partialInfo = (bytes, total) => info({ partial_client_download: {
    has_partial_client_download: true, partial_download_bytes: bytes, partial_download_total: total, partial_download_type: 'full',
  } });

  test('sizes, a speed smoothed over the last seconds, the time left; 0 B/s once bytes stop', async () => {
    const page = await newPage(browser);
    await pauseClockAt(page, new Date('2026-01-01T00:00:00Z'));
    await openMockLauncher(page, { download_full_client: null });
    await page.clock.runFor(100);
    await page.click('#btn-download-client');
    // 1, 3, 2 and 2 MB in four seconds: 2.0 MB/s on average, 292 MB left of 300 MB.
    let bytes = 0;
    for (const step of [0, 1, 3, 2, 2]) {
      bytes += step * MB;
      await emit(page, 'client-download-progress', { bytesDownloaded: bytes, totalBytes: 300 * MB });
      await page.clock.runFor(1000);
    }
    await waitForText(page, '#progress-speed', '2.0 MB/s');
    await waitForText(page, '#progress-figures', '8.0 MB of 300.0 MB · about 2 min left');
    await emit(page, 'client-download-progress', { bytesDownloaded: 298 * MB, totalBytes: 300 * MB });
    await page.clock.runFor(1000);
    await waitForText(page, '#progress-figures', '298.0 MB of 300.0 MB · less than a minute left');
    await page.clock.runFor(1000);
    await waitForText(page, '#progress-speed', '0 B/s');
    await waitForText(page, '#progress-figures', '298.0 MB of 300.0 MB');
    await page.context().close();
  });

  test('patches show the sizes and time left of the current file beside the speed of the whole run', async () => {
    const page = await newPage(browser);
    await pauseClockAt(page, new Date('2026-01-01T00:00:00Z'));
    await openMockLauncher(page, {
      get_app_info: info({ wow_installed: true, patch_update_available: true, patch_latest_version: '12' }), install_patches: null,
    });
    await page.clock.runFor(100);
    await page.waitForFunction(() => document.querySelector('#btn-launch-or-update').textContent === 'Update game');
    await page.click('#btn-launch-or-update');
    // The second of two files, after a first one of 10 MB: 1 MB a second.
    const file = { fileCount: 2, fileIndex: 1, fileName: 'Data/patch-5.MPQ', totalBytes: 100 * MB };
    for (const done of [0, 1, 2]) {
      await emit(page, 'patch-progress', { ...file, bytesDownloaded: done * MB, cumulativeBytes: (10 + done) * MB });
      await page.clock.runFor(1000);
    }
    await waitForText(page, '#patch-progress-speed', '1.0 MB/s');
    await waitForText(page, '#patch-progress-figures', '2.0 MB of 100.0 MB · about 2 min left for this file');
    // One file is the whole run.
    const only = { fileCount: 1, fileIndex: 0, fileName: 'Data/patch-6.MPQ', totalBytes: 2 * MB };
    for (const done of [MB / 2, MB]) {
      await emit(page, 'patch-progress', { ...only, bytesDownloaded: done, cumulativeBytes: done });
      await page.clock.runFor(1000);
    }
    await waitForText(page, '#patch-progress-figures', '1.0 MB of 2.0 MB · less than a minute left');
    await emit(page, 'patch-install-done', [true, null]);
    await page.clock.runFor(1000);
    await waitForClass(page, '#patch-download-row', 'visible', false);
    assert.equal(await textOf(page, '#patch-progress-figures'), '');
    await page.context().close();
  });

  test('before the download: its size, the room it needs and the free space, with a warning when short', async () => {
    const page = await launcher({ get_install_space: { archive_bytes: 700 * MB, needed_bytes: 1400 * MB, free_bytes: 900 * MB } });
    await waitForText(page, '#install-space', 'Download 700.0 MB · needs 1.37 GB on the drive · 900.0 MB free · not enough free space');
    assert.match(await page.getAttribute('#install-space', 'class'), /\bshort\b/);
    page.table.get_install_space = { archive_bytes: 700 * MB, needed_bytes: 1400 * MB, free_bytes: 20 * 1024 * MB };
    page.table.get_app_info = info({ wow_installed: true });
    await emit(page, 'patch-install-done', [true, null]);
    await waitForText(page, '#install-space', '');
    await page.context().close();
  });

  test('a pause keeps the bar and the figures, and so does the next start of the launcher', async () => {
    const page = await launcher({ download_full_client: null });
    await page.click('#btn-download-client');
    await emit(page, 'client-download-progress', { bytesDownloaded: 300 * MB, totalBytes: 700 * MB });
    await waitForText(page, '#progress-text', 'Downloading client... 43%');
    page.table.get_app_info = partialInfo(301 * MB, 700 * MB);
    await emit(page, 'download-full-client-done', [false, 'Paused by user', 'paused']);
    await waitForText(page, '#btn-download-client', 'Resume download');
    await waitForText(page, '#progress-figures', '301.0 MB of 700.0 MB on disk');
    assert.equal(await textOf(page, '#progress-text'), 'Download paused at 43%.');
    assert.equal(await textOf(page, '#progress-speed'), '');
    assert.equal(await page.isVisible('#progress-section'), true);
    assert.deepEqual(page.alerts, []);
    await page.context().close();

    const reopened = await launcher({ get_app_info: partialInfo(1536 * MB, 4096 * MB) });
    await waitForText(reopened, '#progress-text', 'Download paused at 38%.');
    assert.equal(await barWidth(reopened, 'progress-bar'), '37.5%');
    assert.equal(await textOf(reopened, '#progress-figures'), '1.50 GB of 4.00 GB on disk');
    await reopened.context().close();
  });
});

describe('failures as guidance', () => {
  const CDN = 'https://cdn.example/wow-updates';
  // The kind chooses the sentence and the place the launcher names is shown beside it; the text
  // stays behind "Details" and is never read for either.
  const rows = [
    { text: `error sending request for url (${CDN}/client/client.json)`, kind: 'transient', place: `${CDN}/client/client.json`, sentence: /^The launcher cannot reach the game's download server \(cdn\.example\)\.$/ },
    { text: `503 Service Unavailable ${CDN}/version.json`, kind: 'transient', place: `${CDN}/version.json`, sentence: /cannot reach/ },
    { text: `error sending request for url (${CDN}/x): the server's certificate was not accepted (SSL peer certificate or SSH remote key was not OK)`, kind: 'untrusted', place: `${CDN}/x`, sentence: /^The download server \(cdn\.example\) showed a security certificate/ },
    { text: `error following redirect for url (${CDN}/version.json): the server sent the launcher on to http://mirror.example/version.json, which is not HTTPS, and the launcher does not continue without a secure connection`, kind: 'insecure', place: `${CDN}/version.json`, sentence: /\(cdn\.example\) asked for a connection that is not secure/ },
    { text: 'The CDN address http://cdn.example/wow-updates/version.json is not an https:// address, and the launcher fetches game files only over HTTPS (plain http:// only from this computer\'s own loopback address). The realm\'s cdnBaseUrl needs an https:// address.', kind: 'insecure', place: 'http://cdn.example/wow-updates/version.json' },
    { text: `404 Not Found ${CDN}/patch-4.MPQ`, kind: 'not-found', place: `${CDN}/patch-4.MPQ`, sentence: /^A file the launcher needs is missing on the game's download server\.$/ },
    { text: `Client manifest not found (404). Add ${CDN}/client/client.json to your CDN.`, kind: 'not-found' },
    { text: 'Permission denied (unpacking Data/common.MPQ). No file was left half-written.', kind: 'no-permission', place: '/games/wow/Data/common.MPQ', sentence: /^The launcher is not allowed to write in the game folder\.$/ },
    { text: 'Permission denied (unpacking Data\\common.MPQ).', kind: 'no-permission', place: 'C:\\Games\\Frostmarch\\Data\\common.MPQ' },
    // A disk failure that names no place is about the game folder.
    { text: 'Read-only file system', kind: 'no-permission', where: '/games/wow' },
    { text: 'No space left on device (unpacking Data/patch.MPQ). No file was left half-written.', kind: 'disk-full', place: '/games/wow/Data/patch.MPQ', sentence: /^The game folder's drive is full\.$/ },
    { text: 'Not enough free space for the game in /mnt/small: it needs 2.00 GB (the download and the unpacked files) and 1.0 MB are free.', kind: 'too-little-space', place: '/mnt/small', sentence: /^The game folder's drive does not have enough free space for the game\.$/ },
    { text: 'The new launcher failed verification: its statement is not signed with this launcher\'s release key; it was not installed.', kind: 'bad-signature', sentence: /could not be verified/, action: 'launcher-update' },
    { text: `The new launcher failed verification: its signed statement could not be fetched (error sending request for url (${CDN}/l.sig)); it was not installed.`, kind: 'transient', place: `${CDN}/l.sig`, sentence: /cannot reach/, action: 'launcher-update' },
    { text: `The new launcher failed verification: its signed statement could not be fetched (404 Not Found ${CDN}/l.sig); it was not installed.`, kind: 'bad-signature', action: 'launcher-update' },
    { text: 'Client zip SHA256 mismatch: expected aa got bb', kind: 'damaged', sentence: /^A downloaded file arrived damaged and was not used\.$/ },
    { text: 'Invalid checksum (unpacking Data/common.MPQ). Start the download again.', kind: 'damaged' },
    { text: `${CDN}/patch-3.MPQ: the server sent more than the 6000000 bytes the file is known to have`, kind: 'damaged', place: `${CDN}/patch-3.MPQ`, sentence: /arrived damaged/ },
    { text: 'unsupported Zip archive: Compression method not supported (unpacking Data/common.MPQ). This launcher cannot unpack the server\'s client archive; please tell the server\'s staff.', kind: 'server-fault', sentence: /^The game's download server offers files this launcher cannot install as they are\.$/ },
    // Words of one cause under another kind: the kind is what counts.
    { text: 'No space left on device', kind: 'no-permission', sentence: /^The launcher is not allowed to write/ },
    { text: 'certificate checksum mismatch', kind: 'transient', sentence: /^The launcher cannot reach the game's download server\.$/ },
    // An address in the text without a place: nothing is read out of the words.
    { text: `error sending request for url (${CDN}/version.json)`, kind: 'transient', where: '', sentence: /^The launcher cannot reach the game's download server\.$/ },
    // A website address without a scheme, refused as it stands: a sentence about the link.
    { text: 'Invalid URL', kind: 'invalid-call', action: 'link', sentence: /^The address behind this button is not a web address/ },
    // Kinds without a sentence of their own: a plain one, with the launcher's text behind "Details".
    { text: 'Invalid exe name', kind: 'failed', action: 'launcher-update', sentence: /^Something went wrong that the launcher has no plain explanation for\.$/ },
    { text: 'invalid args `url` for command `open_browser_url`: invalid type: number, expected a string', kind: 'invalid-call', sentence: /no plain explanation/ },
    { text: 'The download is already running.', kind: 'busy', sentence: /^The launcher is already busy with the game files/ },
    { text: 'Wow.exe not found in game directory.', kind: 'failed', action: 'launch', sentence: /no plain explanation/ },
  ];

  test('every kind of failure is told in its sentence with the place and a next step, never operator advice', async () => {
    const page = await launcher({ get_app_info: info({ game_root: '/games/wow' }) }, { pageFunctions: PAGE_FUNCTIONS });
    for (const row of rows) {
      const label = `${row.kind}: ${row.text}`;
      const shown = await page.evaluate(([text, kind, place, action]) => describeFailure({ text, kind, place }, action),
        [row.text, row.kind, row.place, row.action || 'client']);
      assert.equal(shown.kind, row.kind, label);
      if (row.sentence) assert.match(shown.sentence, row.sentence, label);
      assert.equal(shown.where, row.where ?? row.place ?? shown.where, label);
      assert.notEqual(shown.step, '', label);
      assert.equal(shown.details, row.text, label);
      assert.notEqual(shown.sentence, row.text, label);
      assert.doesNotMatch(shown.sentence + shown.step, /to your CDN|Add https?:/, label);
    }
    await page.context().close();
  });

  test('a call\'s rejection carries the launcher\'s text and kind to the page', async () => {
    const page = await launcher({ get_app_info: info({ website_url: 'frostmarch.example' }),
      open_browser_url: { error: 'Invalid URL', kind: 'invalid-call' } });
    await page.click('#btn-website');
    const shown = await takeFailure(page);
    assert.equal(shown.title, 'The page could not be opened');
    assert.match(shown.sentence, /^The address behind this button is not a web address/);
    assert.equal(shown.details, 'Invalid URL');
    assert.deepEqual(page.calls.find((c) => c.cmd === 'open_browser_url').args, { url: 'frostmarch.example' });
    await page.context().close();
  });

  test('the failure dialog: sentence and step in front, the raw text behind "Details", Escape closes it', async () => {
    const page = await launcher({ get_app_info: info({ wow_installed: true }),
      launch_wow: { error: 'Permission denied', kind: 'no-permission', place: '/games/Frostmarch/Wow.exe' } });
    await page.click('#btn-launch-or-update');
    await waitForClass(page, '#failure-modal-overlay', 'visible');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'btn-failure-ok');
    assert.equal(await textOf(page, '#failure-title'), 'The game could not be started');
    assert.equal(await textOf(page, '#failure-where'), '/games/Frostmarch/Wow.exe');
    assert.equal(await page.isVisible('#failure-raw'), false);
    await page.click('#failure-details summary');
    assert.equal(await textOf(page, '#failure-raw'), 'Permission denied');
    assert.equal(await page.isVisible('#failure-raw'), true);
    await page.keyboard.press('Escape');
    await waitForClass(page, '#failure-modal-overlay', 'visible', false);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'btn-launch-or-update');
    await page.context().close();
  });

  test('a "Quit launcher" that fails says so in the failure dialog and can be clicked again', async () => {
    const page = await launcher({ get_browser_window: { webview2_missing: false }, quit_launcher: { error: 'Failed to fetch' } });
    await waitForClass(page, '#browser-window-bar', 'hidden', false);
    await page.click('#btn-quit-launcher');
    const shown = await takeFailure(page);
    assert.equal(shown.title, 'The launcher could not be ended');
    assert.equal(shown.raw, 'Failed to fetch');
    assert.equal(await page.isEnabled('#btn-quit-launcher'), true);
    assert.equal(await page.isVisible('#launcher-ended-overlay'), false);
    await page.context().close();
  });
});
