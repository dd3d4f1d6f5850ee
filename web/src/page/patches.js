// The launch row: the launch/update button, which starts the game or the patch installation,
// and the patch progress display with the events of the patch installer.

import { COMMANDS, EVENTS } from './names.js';
import { $ } from './dom.js';
import { invoke, onEvent, eventPayload, parseDonePayload } from './bridge.js';
import { showFailure } from './failures.js';
import {
  makeProgressDisplay, showDisplay, showFinished, resetDisplay, noteTransferredBytes, forgetTransfer,
} from './progress.js';
import { onInfo, refreshInfo } from './info.js';
import {
  JOBS, startJob, endJob, isRunning, setGameInstalled, setUpdateDue, launchBlockedReason,
} from './main-action.js';

// The patch display is sampled for speed before the client one.
const patchDisplay = makeProgressDisplay({
  section: 'patch-download-row', text: 'patch-progress-text', bar: 'patch-progress-bar',
  speed: 'patch-progress-speed', figures: 'patch-progress-figures', ariaHidden: true,
}, { sampledFirst: true });

// 'launch' or 'update', from each info refresh.
let launchActionMode = null;
// True after a patch run failed: the game stays playable and the update is offered as a retry.
let patchRunFailed = false;
// Set when the client has just been installed: the next report decides whether patches are due,
// and if so the update starts by itself.
let updateAfterInstall = false;
// While the game starts the button says so and takes no clicks, so one game is not started twice.
const LAUNCH_SETTLE_MS = 5000;

function setPatchProgress(percent, text) {
  showDisplay(patchDisplay, percent, text);
}

export function clearPatchProgress() {
  forgetTransfer(patchDisplay);
}

function hidePatchProgress() {
  resetDisplay(patchDisplay);
  clearPatchProgress();
}

// The bar never reaches 100 % before the final event.
function patchProgressToPercent(fileIndex, fileCount, bytesDownloaded, totalBytes) {
  if (fileCount === 0) return 100;
  let percent = (fileIndex / fileCount) * 100;
  if (totalBytes > 0) percent += ((bytesDownloaded / totalBytes) * 100) / fileCount;
  return Math.min(99, percent);
}

function onPatchProgress(event) {
  const p = eventPayload(event);
  if (!p || typeof p !== 'object') return;
  const fileCount = Number(p.fileCount) || 0;
  if (fileCount === 0) return;
  const fileIndex = Number(p.fileIndex) || 0;
  const bytesDownloaded = Number(p.bytesDownloaded) || 0;
  const totalBytes = Number(p.totalBytes) || 0;
  const fileName = p.fileName == null ? '' : String(p.fileName);
  // The speed counts the whole run; the sizes are the current file's, which with one file is the run.
  const cumulativeBytes = Number(p.cumulativeBytes) || 0;
  if (fileCount === 1) noteTransferredBytes(patchDisplay, cumulativeBytes, totalBytes);
  else noteTransferredBytes(patchDisplay, cumulativeBytes, 0, { bytes: bytesDownloaded, total: totalBytes });
  const percent = patchProgressToPercent(fileIndex, fileCount, bytesDownloaded, totalBytes);
  const name = fileName.slice(fileName.lastIndexOf('/') + 1) || 'file';
  // A file rebuilt from a small delta of the copy in place: its bytes are the delta's.
  let text = p.delta === true
    ? 'Updating ' + name + ' (small update, ' + (fileIndex + 1) + '/' + fileCount + ')'
    : 'Downloading ' + name + ' (' + (fileIndex + 1) + '/' + fileCount + ')';
  if (totalBytes > 0) text += ' ' + Math.round(percent) + '%';
  setPatchProgress(percent, text);
}

function onPatchInstallDone(event) {
  endJob(JOBS.patching);
  showLaunchAction(launchActionMode, false);
  const done = parseDonePayload(event);
  if (!done) {
    hidePatchProgress();
    return;
  }
  if (done.ok) {
    showFinished(patchDisplay, 'Update complete.');
    setTimeout(hidePatchProgress, 800);
    refreshInfo();
    return;
  }
  hidePatchProgress();
  onPatchRunFailed();
  if (done.text !== '') showFailure('patches', done);
}

// The main button launches or updates; after a failed update it launches and "Retry update" sits beside it.
function showLaunchAction(mode, offerRetry) {
  launchActionMode = mode;
  setUpdateDue(mode === 'update');
  let text = mode === 'update' ? 'Update game' : 'Launch Frostmarch';
  const starting = isRunning(JOBS.launchStarting);
  if (isRunning(JOBS.patching)) text = 'Updating…';
  else if (starting) text = 'Starting…';
  const launchBtn = $('btn-launch-or-update');
  launchBtn.textContent = text;
  launchBtn.setAttribute('aria-disabled', starting ? 'true' : 'false');
  launchBtn.classList.toggle('starting', starting);
  $('btn-retry-update').classList.toggle('hidden', !offerRetry);
}

// A failed or incomplete update never locks the game away: the button launches again.
function onPatchRunFailed() {
  endJob(JOBS.patching);
  patchRunFailed = true;
  showLaunchAction('launch', true);
}

function startPatchInstallation() {
  if (launchBlockedReason() !== '') return;
  patchRunFailed = false;
  startJob(JOBS.patching);
  showLaunchAction('update', false);
  setPatchProgress(0, 'Checking for updates...');
  invoke(COMMANDS.installPatches).catch((err) => {
    hidePatchProgress();
    onPatchRunFailed();
    showFailure('patches', err);
  });
}

function setLaunchStarting(starting) {
  if (starting) startJob(JOBS.launchStarting);
  else endJob(JOBS.launchStarting);
  showLaunchAction(launchActionMode, !$('btn-retry-update').classList.contains('hidden'));
}

// The button keeps its focus while it waits (aria-disabled, not disabled), so a keyboard player
// stays where they were.
function launchGame() {
  setLaunchStarting(true);
  const settled = new Promise((resolve) => setTimeout(resolve, LAUNCH_SETTLE_MS));
  invoke(COMMANDS.launchWow).then(() => settled, (err) => {
    showFailure('launch', err);
  }).finally(() => setLaunchStarting(false));
}

function onLaunchOrUpdateClick() {
  if (isRunning(JOBS.launchStarting) || launchBlockedReason() !== '') return;
  if (launchActionMode === 'update') {
    startPatchInstallation();
    return;
  }
  launchGame();
}

// After a fresh install the player need not look for a second button: due patches start at once.
export function updateWhenDueAfterInstall() {
  updateAfterInstall = true;
}

function applyInfoToLaunchButton(info) {
  const updateDue = info.patch_update_available === true;
  if (!updateDue) patchRunFailed = false;
  showLaunchAction(updateDue && !patchRunFailed ? 'update' : 'launch', updateDue && patchRunFailed);
  setGameInstalled(info.wow_installed === true);
  const startNow = updateAfterInstall && launchActionMode === 'update' && info.wow_installed === true
    && !isRunning(JOBS.patching);
  updateAfterInstall = false;
  if (startNow) startPatchInstallation();
}

$('btn-launch-or-update').addEventListener('click', onLaunchOrUpdateClick);
$('btn-retry-update').addEventListener('click', startPatchInstallation);
onInfo(applyInfoToLaunchButton);
onEvent(EVENTS.patchProgress, onPatchProgress);
onEvent(EVENTS.patchInstallDone, onPatchInstallDone);
