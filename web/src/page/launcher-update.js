// The launcher-update dialog: shown at start-up when the CDN offers a newer launcher; it
// downloads the new launcher and restarts; in developer mode, or after the update failed, it may be skipped.

import { COMMANDS, EVENTS } from './names.js';
import { $ } from './dom.js';
import { invoke, onEvent, eventPayload } from './bridge.js';
import {
  makeProgressDisplay, showDisplay, resetDisplay, noteTransferredBytes, forgetTransfer, formatSize,
} from './progress.js';
import { JOBS, startJob, endJob } from './main-action.js';
import { openDialog, closeDialog, setDialogEscape } from './dialogs.js';
import { describeFailure, showFailure } from './failures.js';
import { showMainContent, focusMainAction } from './main-content.js';
import { leaveBrowserWindow } from './browser-window.js';

// The result of the start-up check, or null.
let launcherUpdateResult = null;

// The new launcher's download, with its size, bar, speed and time left.
const updateDisplay = makeProgressDisplay({
  section: 'update-progress-section', text: 'update-progress-text', bar: 'update-progress-bar',
  speed: 'update-progress-speed', figures: 'update-progress-figures', ariaHidden: true,
});

// Never fails: a failed check counts as no result.
export async function checkLauncherUpdate() {
  try {
    launcherUpdateResult = await invoke(COMMANDS.checkLauncherUpdate);
  } catch (err) {
    console.error(COMMANDS.checkLauncherUpdate + ' failed:', err);
    launcherUpdateResult = null;
  }
  return launcherUpdateResult;
}

// The text when the last update was downloaded but could not take the launcher's place: its file
// stayed in use, and this launcher was started again as it was.
const PREVIOUS_UPDATE_FAILED_TEXT = 'The last update could not replace this launcher because its file was in use '
  + '(by another copy of the launcher, or by an antivirus program). Close other copies of the launcher and try '
  + 'again, or continue with this launcher.';

const UPDATE_NOTE = 'A new launcher version is available. Your game files are not touched.';

export function showUpdateModal(remoteVersion, isDev) {
  const failedBefore = Boolean(launcherUpdateResult && launcherUpdateResult.previous_update_failed);
  const size = launcherUpdateResult ? Number(launcherUpdateResult.size_bytes) : NaN;
  $('update-modal-title').textContent = 'Launcher update available' + (remoteVersion ? ' (v' + remoteVersion + ')' : '');
  $('update-modal-note').textContent = UPDATE_NOTE + (size > 0 ? ' Download size: ' + formatSize(size) + '.' : '');
  $('update-modal-version').textContent = failedBefore ? PREVIOUS_UPDATE_FAILED_TEXT : '';
  if (failedBefore) $('btn-skip-update').textContent = 'Continue with this launcher';
  $('btn-skip-update').classList.toggle('hidden', !isDev && !failedBefore);
  // Without developer mode the dialog cannot be dismissed, by Escape neither, unless the last
  // update failed and the player may go on with this launcher.
  openDialog($('update-modal-overlay'), { onEscape: isDev || failedBefore ? onSkipUpdate : null });
}

function hideUpdateModal() {
  closeDialog($('update-modal-overlay'));
}

function setUpdating(updating) {
  if (updating) {
    startJob(JOBS.launcherUpdate);
  } else {
    endJob(JOBS.launcherUpdate);
    forgetTransfer(updateDisplay);
    resetDisplay(updateDisplay);
  }
  $('btn-download-restart').disabled = updating;
  document.querySelector('.update-modal').classList.toggle('updating', updating);
  $('update-modal-loading').classList.toggle('visible', updating);
}

// The player may always go on with the launcher at hand: the dialog says why the update failed and
// offers to continue, so a broken release or a lasting network failure never keeps the game away.
function onLauncherUpdateFailed(err) {
  setUpdating(false);
  const stored = launcherUpdateResult && launcherUpdateResult.remote_version;
  $('update-modal-version').textContent =
    'v' + (stored ? String(stored) : '') + ' could not be installed: ' + describeFailure(err, 'launcher-update').sentence;
  const skip = $('btn-skip-update');
  skip.textContent = 'Continue with this launcher';
  skip.classList.remove('hidden');
  setDialogEscape($('update-modal-overlay'), onSkipUpdate);
  showFailure('launcher-update', err);
}

async function onDownloadAndRestart() {
  let result = launcherUpdateResult;
  if (!result) {
    try {
      result = await invoke(COMMANDS.checkLauncherUpdate);
      launcherUpdateResult = result;
    } catch (err) {
      onLauncherUpdateFailed(err);
      return;
    }
  }
  if (!result || result.available !== true) {
    window.alert('No update available.');
    return;
  }
  setUpdating(true);
  $('update-modal-loading-text').textContent = 'Updating launcher…';
  try {
    await invoke(COMMANDS.performLauncherUpdate);
    $('update-modal-loading-text').textContent = 'Restarting…';
    leaveBrowserWindow('The launcher is restarting in a new window. You can close this one.');
  } catch (err) {
    onLauncherUpdateFailed(err);
  }
}

function onSkipUpdate() {
  hideUpdateModal();
  showMainContent();
  focusMainAction();
}

function onLauncherUpdateProgress(event) {
  const p = eventPayload(event);
  if (!p || typeof p !== 'object') return;
  const bytes = Number(p.bytesDownloaded) || 0;
  const total = Number(p.totalBytes) || 0;
  noteTransferredBytes(updateDisplay, bytes, total);
  const percent = total > 0 ? Math.min(99, (bytes / total) * 100) : 0;
  showDisplay(updateDisplay, percent, 'Downloading the new launcher…' + (total > 0 ? ' ' + Math.round(percent) + '%' : ''));
}

$('btn-download-restart').addEventListener('click', onDownloadAndRestart);
$('btn-skip-update').addEventListener('click', onSkipUpdate);
onEvent(EVENTS.launcherUpdateProgress, onLauncherUpdateProgress);
