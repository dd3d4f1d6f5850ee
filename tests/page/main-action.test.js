'use strict';
// The main action's one state against a scripted bridge: for each job (download, unpacking,
// repair, patching, the game starting) while it runs, once it failed, once it recovered and once
// it finished, the launch button is enabled or disabled with the right reason, a failure is told
// once with one next step and never in the launcher's raw words, and no warning outlives its state.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launchBrowser, newPage } = require('./support/browser');
const { screenshot } = require('./support/screenshots');
const { pauseClockAt } = require('./support/clock');
const { openMockLauncher, emit, defaultCommands } = require('./support/mock-launcher');
const {
  textOf, waitForText, waitForClass, waitForStillness, takeFailure, failureOpen,
} = require('./support/wait');

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

const CDN = 'https://cdn.example';
const UNREACHABLE = 'The launcher cannot reach the game\'s download server (cdn.example).';
const REASONS = {
  none: '',
  notInstalled: 'The game is not installed yet. Install it above to play.',
  installing: 'You can play once the game is downloaded and installed.',
  repairing: 'You can play once the game files are repaired.',
  updating: 'You can play once the update is done.',
  // Not a reason: the button takes clicks, and says first what it does.
  updateDue: 'The game needs an update before you can play: "Update game" installs it.',
};
const OVERSIZED = `${CDN}/patch-3.MPQ: the server sent more than the 6000000 bytes the file is known to have`;
const SETTINGS_COMMANDS = {
  get_config_wtf_status: { config_found: true, executable: '/games/Frostmarch/Wow.exe', game_root: '/games/Frostmarch',
    refresh: '60', resolution: '1920x1080', window_mode: 'windowed' },
  get_display_modes: { refresh_rates: ['60'], resolutions: ['1920x1080'], window_modes: [['windowed', 'Windowed']] },
};

function info(changes) {
  return { ...defaultCommands().get_app_info, ...changes };
}

async function launcher(commands, viewport) {
  const page = await newPage(browser, viewport);
  await openMockLauncher(page, { ...SETTINGS_COMMANDS, ...commands });
  await page.waitForFunction(() => document.querySelector('#loading-overlay').classList.contains('hidden'));
  return page;
}

// What the launch row says now: whether the button takes clicks and the reason beside it.
async function launchState(page) {
  return page.evaluate(() => {
    const button = document.querySelector('#btn-launch-or-update');
    return {
      enabled: !button.disabled && button.getAttribute('aria-disabled') !== 'true',
      reason: document.querySelector('#launch-blocked-reason').textContent,
      title: button.getAttribute('title') || '',
    };
  });
}

async function expectLaunch(page, reason, label) {
  await page.waitForFunction((r) => document.querySelector('#launch-blocked-reason').textContent === r, reason);
  const state = await launchState(page);
  const blocking = reason === REASONS.updateDue ? '' : reason;
  assert.equal(state.enabled, blocking === '', label);
  assert.equal(state.title, blocking, label);
}

// How often `part` is on the page where the player sees it (the failure dialog included).
async function timesShown(page, part) {
  await waitForStillness(page);
  const text = await page.evaluate(() => document.body.innerText);
  return text.split(part).length - 1;
}

function callsOf(page, cmd) {
  return page.calls.filter((c) => c.cmd === cmd).length;
}

async function waitForCall(page, cmd, count) {
  const deadline = Date.now() + 10000;
  while (callsOf(page, cmd) < count) {
    if (Date.now() > deadline) throw new Error(`no call ${cmd} #${count}: ` + JSON.stringify(page.calls));
    await new Promise((r) => setTimeout(r, 50));
  }
}

async function openSettingsAndRepair(page) {
  await page.click('#btn-settings');
  await waitForClass(page, '#settings-modal-overlay', 'visible');
  await page.click('#settings-repair-btn');
  await waitForText(page, '#settings-repair-btn', 'Pause repair');
  await page.click('#settings-modal-close');
  await waitForClass(page, '#settings-modal-overlay', 'visible', false);
}

async function repairRunning(page) {
  await emit(page, 'client-repair-progress', { phase: 'checking', currentEntry: 3, totalEntries: 3, fileName: '' });
  await emit(page, 'client-repair-progress', {
    phase: 'repairing', currentEntry: 1, totalEntries: 2, fileName: 'Data/common.MPQ', bytesDownloaded: 3000000, totalBytes: 6000000,
  });
  await waitForText(page, '#repair-progress-text', 'Repairing common.MPQ (2/2) 50%');
  await waitForText(page, '#repair-progress-figures', /^2\.9 MB of 5\.7 MB/);
  assert.equal(await page.isVisible('#repair-row'), true);
}

async function downloadRunning(page) {
  await emit(page, 'client-download-progress', { bytesDownloaded: 500, totalBytes: 1000 });
  await waitForText(page, '#progress-text', 'Downloading client... 50%');
}

// Each row: the commands, how the job starts, what shows it running, how it fails and how that is
// told (sentence and where), then a second start that recovers and its end.
const rows = [
  {
    name: 'repair',
    commands: { get_app_info: info({ wow_installed: true, patch_update_available: true, patch_latest_version: '12' }), repair_client: null },
    idle: REASONS.updateDue,
    start: openSettingsAndRepair,
    running: repairRunning,
    reason: REASONS.repairing,
    fail: (page) => emit(page, 'repair-client-done', [false, OVERSIZED, 'damaged', `${CDN}/patch-3.MPQ`]),
    told: { dialog: true, sentence: 'A downloaded file arrived damaged and was not used.', where: `${CDN}/patch-3.MPQ`, raw: OVERSIZED },
    afterFailure: REASONS.updateDue,
    restart: openSettingsAndRepair,
    finish: async (page) => {
      await emit(page, 'repair-client-done', [true, { checkedFiles: 3, repairedFiles: ['Data/common.MPQ'], patchedFiles: [], patchFilesDue: [] }]);
      await waitForText(page, '#repair-progress-text', 'Repaired 1 file: Data/common.MPQ.');
    },
    done: REASONS.updateDue,
  },
  {
    name: 'patching',
    commands: { get_app_info: info({ wow_installed: true, patch_update_available: true, patch_latest_version: '12' }), install_patches: null },
    idle: REASONS.updateDue,
    start: (page) => page.click('#btn-launch-or-update'),
    running: async (page) => {
      await emit(page, 'patch-progress', { fileIndex: 0, fileCount: 1, fileName: 'patches/12/patch-4.MPQ', bytesDownloaded: 50, totalBytes: 100, cumulativeBytes: 50 });
      await waitForText(page, '#patch-progress-text', 'Downloading patch-4.MPQ (1/1) 50%');
    },
    reason: REASONS.updating,
    fail: (page) => emit(page, 'patch-install-done', [false, `404 Not Found ${CDN}/patches/12/patch-4.MPQ`, 'not-found']),
    told: { dialog: true, sentence: 'A file the launcher needs is missing on the game\'s download server.' },
    afterFailure: REASONS.none,
    restart: (page) => page.click('#btn-retry-update'),
    finish: (page) => emit(page, 'patch-install-done', [true, null]),
    done: REASONS.updateDue,
  },
  {
    name: 'download, connection lost mid-way',
    commands: { download_full_client: null },
    idle: REASONS.notInstalled,
    start: (page) => page.click('#btn-download-client'),
    running: downloadRunning,
    reason: REASONS.installing,
    fail: async (page) => {
      page.table.get_app_info = info({ partial_client_download: {
        has_partial_client_download: true, partial_download_bytes: 500, partial_download_total: 1000, partial_download_type: 'full' } });
      page.table.get_install_space = { error: `error sending request for url (${CDN}/client/client.json)`, kind: 'transient', place: `${CDN}/client/client.json` };
      await emit(page, 'download-full-client-done', [false, `error sending request for url (${CDN}/client/client.zip)`, 'transient', `${CDN}/client/client.zip`]);
      await waitForText(page, '#progress-text', 'Connection lost. Click the button again to resume.');
    },
    // The first bytes read the space line again, and so does the report after the failure.
    told: { sentence: UNREACHABLE, in: '#progress-hint', spaceChecks: 2 },
    afterFailure: REASONS.notInstalled,
    restart: async (page) => {
      page.table.get_install_space = { archive_bytes: 1000, free_bytes: 5000, needed_bytes: 3000 };
      await page.click('#btn-download-client');
      await downloadRunning(page);
    },
    finish: async (page) => {
      await emit(page, 'client-extract-progress', { phase: 'unpacking', currentEntry: 1, totalEntries: 2 });
      await expectLaunch(page, REASONS.installing, 'unpacking');
      page.table.get_app_info = info({ wow_installed: true });
      await emit(page, 'download-full-client-done', [true, null]);
    },
    done: REASONS.none,
  },
  {
    name: 'download with the CDN down at the start',
    commands: {
      get_install_space: { error: `error sending request for url (${CDN}/client/client.json)`, kind: 'transient', place: `${CDN}/client/client.json` },
      download_full_client: { error: `error sending request for url (${CDN}/client/client.json)`, kind: 'transient', place: `${CDN}/client/client.json` },
    },
    idle: REASONS.notInstalled,
    start: async (page) => {
      await waitForText(page, '#install-space', new RegExp('^' + UNREACHABLE.replace(/[.()]/g, '\\$&')));
      await page.click('#btn-download-client');
    },
    // The start fails at once: nothing runs.
    running: () => {},
    reason: REASONS.notInstalled,
    recovered: REASONS.installing,
    fail: () => {},
    told: { sentence: UNREACHABLE, in: '#install-space', noConnectionLost: true, spaceChecks: 1 },
    afterFailure: REASONS.notInstalled,
    restart: async (page) => {
      page.table.get_install_space = { archive_bytes: 1000, free_bytes: 5000, needed_bytes: 3000 };
      page.table.download_full_client = null;
      await page.click('#btn-download-client');
      await downloadRunning(page);
    },
    finish: async (page) => {
      page.table.get_app_info = info({ wow_installed: true });
      await emit(page, 'download-full-client-done', [true, null]);
    },
    done: REASONS.none,
  },
];

for (const row of rows) {
  test(`${row.name}: running, failed, recovered, finished`, async () => {
    const page = await launcher(row.commands);
    await expectLaunch(page, row.idle, `${row.name} before`);
    const spaceChecks = callsOf(page, 'get_install_space');

    await row.start(page);
    await row.running(page);
    await expectLaunch(page, row.reason, `${row.name} running`);

    await row.fail(page);
    const { sentence } = row.told;
    if (row.told.dialog) {
      const shown = await takeFailure(page);
      assert.equal(shown.sentence, sentence, row.name);
      assert.notEqual(shown.step, '', row.name);
      if (row.told.raw) assert.equal(shown.details, row.told.raw, row.name);
      if (row.told.where) assert.equal(shown.where, row.told.where, row.name);
      assert.equal(await timesShown(page, sentence), 0, `${row.name}: told in the dialog only`);
    } else {
      await page.waitForFunction(([where, s]) => document.querySelector(where).textContent.startsWith(s), [row.told.in, sentence]);
      // The report and the space check that follow a failure do not tell it again.
      await waitForCall(page, 'get_install_space', spaceChecks + row.told.spaceChecks);
      await waitForText(page, '#btn-download-client', /^(Resume download|Download client)$/);
      assert.equal(await timesShown(page, sentence), 1, `${row.name}: told once`);
      assert.equal(await failureOpen(page), false, row.name);
    }
    if (row.told.noConnectionLost) {
      assert.equal(await timesShown(page, 'Connection lost'), 0, `${row.name}: no connection was made`);
      assert.equal(await page.isVisible('#progress-section'), false, row.name);
    }
    if (row.told.raw) assert.equal(await timesShown(page, row.told.raw), 0, `${row.name}: raw text hidden`);
    await expectLaunch(page, row.afterFailure, `${row.name} failed`);

    await row.restart(page);
    await expectLaunch(page, row.recovered || row.reason, `${row.name} recovered`);
    assert.equal(await timesShown(page, sentence), 0, `${row.name}: the warning went when the job ran again`);

    await row.finish(page);
    await expectLaunch(page, row.done, `${row.name} finished`);
    assert.deepEqual(page.consoleErrors, [], row.name);
    await page.context().close();
  });
}

test('a warning of too little space goes once the download runs after space was freed', async () => {
  const page = await launcher({
    get_install_space: { archive_bytes: 700, free_bytes: 0, needed_bytes: 1400 },
    download_full_client: null,
  });
  await waitForText(page, '#install-space', 'Download 700 B · needs 1.4 KB on the drive · 0 B free · not enough free space');
  page.table.get_install_space = { archive_bytes: 700, free_bytes: 1000000, needed_bytes: 1400 };
  await page.click('#btn-download-client');
  await downloadRunning(page);
  await waitForText(page, '#install-space', 'Download 700 B · needs 1.4 KB on the drive · 976.6 KB free');
  assert.match(await page.getAttribute('#install-space', 'class'), /^(?!.*\bshort\b)/);
  await page.context().close();
});

test('while the game starts no repair begins, and the button keeps its width', async () => {
  const page = await launcher({ get_app_info: info({ wow_installed: true }), launch_wow: () => new Promise(() => {}) });
  const width = () => page.evaluate(() => document.querySelector('#btn-launch-or-update').getBoundingClientRect().width);
  const launchWidth = await width();
  await page.click('#btn-launch-or-update');
  await waitForText(page, '#btn-launch-or-update', 'Starting…');
  assert.equal(await width(), launchWidth);
  await page.click('#btn-settings');
  await waitForClass(page, '#settings-modal-overlay', 'visible');
  assert.equal(await page.isEnabled('#settings-repair-btn'), false);
  await page.context().close();
});

test('while a repair runs no update starts; the next job ends what the row said of the repair', async () => {
  const page = await launcher({
    get_app_info: info({ wow_installed: true, patch_update_available: true, patch_latest_version: '12' }),
    repair_client: null,
    install_patches: null,
  });
  await openSettingsAndRepair(page);
  await repairRunning(page);
  await page.click('#btn-launch-or-update', { force: true });
  assert.equal(callsOf(page, 'install_patches'), 0);
  assert.equal(await textOf(page, '#btn-launch-or-update'), 'Update game');
  await emit(page, 'repair-client-done', [false, 'Paused by user', 'paused']);
  await waitForText(page, '#repair-progress-text', 'Repair paused. Verify and repair again to go on.');
  await expectLaunch(page, REASONS.updateDue, 'paused repair');
  await page.click('#btn-launch-or-update');
  await waitForText(page, '#btn-launch-or-update', 'Updating…');
  await waitForClass(page, '#repair-row', 'visible', false);
  assert.equal(callsOf(page, 'install_patches'), 1);
  await page.context().close();
});

test('the launcher\'s own update: its note, its bytes and time left, launch blocked until it ends', async () => {
  let answer;
  const held = new Promise((resolve) => { answer = resolve; });
  const page = await launcher({
    get_app_info: info({ wow_installed: true }),
    check_launcher_update: { available: true, remote_version: '1.2.0', file: 'launcher/new', size_bytes: 8000000 },
    perform_launcher_update: () => held,
  });
  await waitForClass(page, '#update-modal-overlay', 'visible');
  // Its size before the download starts.
  assert.equal(await textOf(page, '#update-modal-note'),
    'A new launcher version is available. Your game files are not touched. Download size: 7.6 MB.');
  await page.click('#btn-download-restart');
  await expectLaunch(page, 'You can play once the launcher is updated.', 'launcher update');
  await emit(page, 'launcher-update-progress', { bytesDownloaded: 0, totalBytes: 8000000 });
  await emit(page, 'launcher-update-progress', { bytesDownloaded: 2000000, totalBytes: 8000000 });
  await waitForText(page, '#update-progress-text', 'Downloading the new launcher… 25%');
  await waitForText(page, '#update-progress-figures', /^1\.9 MB of 7\.6 MB/);
  assert.equal(await page.isVisible('#update-progress-section'), true);

  answer({ error: `error sending request for url (${CDN}/launcher/new)`, kind: 'transient', place: `${CDN}/launcher/new` });
  const shown = await takeFailure(page);
  assert.equal(shown.sentence, UNREACHABLE);
  assert.equal(await page.isVisible('#update-progress-section'), false);
  await page.click('#btn-skip-update');
  await expectLaunch(page, REASONS.none, 'after the failed launcher update');
  await page.context().close();
});

// The states a player meets, photographed at the sizes players use, for a person to look at. The
// page's clock is the test's, so the speed and the time left come from two samples a second apart.
const SIZES = [[1280, 720], [1920, 1080], [2560, 1440], [420, 700]];

async function photographedLauncher(commands, viewport) {
  const page = await newPage(browser, viewport);
  await pauseClockAt(page, new Date('2026-01-01T00:00:00Z'));
  await openMockLauncher(page, { ...SETTINGS_COMMANDS, ...commands });
  await page.clock.runFor(100);
  await page.waitForFunction(() => document.querySelector('#loading-overlay').classList.contains('hidden'));
  return page;
}

// Two progress events a second apart, and the second after them that turns them into a speed.
async function transferAtSpeed(page, event, first, second) {
  await emit(page, event, first);
  await page.clock.runFor(1000);
  await emit(page, event, second);
  await page.clock.runFor(1000);
}

const REPAIRING = { phase: 'repairing', currentEntry: 1, totalEntries: 2, fileName: 'Data/common.MPQ', totalBytes: 60000000 };

const PHOTOGRAPHED = [
  {
    name: 'main-action-repair-running',
    commands: { get_app_info: info({ wow_installed: true }), repair_client: null },
    reach: async (page) => {
      await openSettingsAndRepair(page);
      await transferAtSpeed(page, 'client-repair-progress', { ...REPAIRING, bytesDownloaded: 20000000 },
        { ...REPAIRING, bytesDownloaded: 20300000 });
      await waitForText(page, '#repair-progress-figures', /^19\.4 MB of 57\.2 MB · about \d+ min left$/);
      await waitForText(page, '#repair-progress-speed', /^29\d\.\d KB\/s$/);
    },
  },
  {
    name: 'main-action-download-cannot-start',
    commands: {
      get_install_space: { error: `error sending request for url (${CDN}/client/client.json)`, kind: 'transient', place: `${CDN}/client/client.json` },
      download_full_client: { error: `error sending request for url (${CDN}/client/client.json)`, kind: 'transient', place: `${CDN}/client/client.json` },
    },
    reach: async (page) => {
      await page.click('#btn-download-client');
      await waitForCall(page, 'get_install_space', 2);
      await page.clock.runFor(100);
      await waitForText(page, '#btn-download-client', 'Download client');
    },
  },
  {
    name: 'main-action-repair-failed',
    commands: { get_app_info: info({ wow_installed: true }), repair_client: null },
    reach: async (page) => {
      await openSettingsAndRepair(page);
      await emit(page, 'client-repair-progress', { ...REPAIRING, bytesDownloaded: 20000000 });
      await emit(page, 'repair-client-done', [false, OVERSIZED, 'damaged', `${CDN}/patch-3.MPQ`]);
      await waitForClass(page, '#failure-modal-overlay', 'visible');
    },
  },
  {
    name: 'main-action-launcher-update',
    commands: {
      check_launcher_update: { available: true, remote_version: '1.2.0', file: 'launcher/new' },
      perform_launcher_update: () => new Promise(() => {}),
    },
    reach: async (page) => {
      await page.click('#btn-download-restart');
      await transferAtSpeed(page, 'launcher-update-progress', { bytesDownloaded: 2000000, totalBytes: 8000000 },
        { bytesDownloaded: 2500000, totalBytes: 8000000 });
      await waitForText(page, '#update-progress-figures', /^2\.4 MB of 7\.6 MB · less than a minute left$/);
    },
  },
];

test('screenshots of the main action\'s states at four sizes', async () => {
  for (const [width, height] of SIZES) {
    for (const state of PHOTOGRAPHED) {
      const page = await photographedLauncher(state.commands, { width, height });
      await state.reach(page);
      await page.clock.runFor(100);
      await waitForStillness(page);
      await screenshot(page, state.name);
      await page.context().close();
    }
  }
});
