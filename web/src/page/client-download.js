// Client download: the panel shown while the game is not installed, its download button with the
// pause and resume states, the client progress display, and the events of the download and
// unpacking worker.

import { COMMANDS, EVENTS, KINDS } from './names.js';
import { $ } from './dom.js';
import { invoke, onEvent, eventPayload, parseDonePayload, failureOf } from './bridge.js';
import { describeFailure, noteInstallSpace, showFailure } from './failures.js';
import {
  makeProgressDisplay, showDisplay, showFinished, resetDisplay, noteTransferredBytes, forgetTransfer, setFigures, formatSize,
} from './progress.js';
import { onInfo, refreshInfo } from './info.js';
import { clearPatchProgress, updateWhenDueAfterInstall } from './patches.js';
import {
  JOBS, startJob, endJob, isRunning, filesBusy, warn, clearWarning, showsWarning,
} from './main-action.js';

// After a lost connection the line says what the button's next click does: go on from the bytes
// on disk, or start afresh when there are none.
const CONNECTION_LOST_TEXT = 'Connection lost. Click the button again to resume.';
const CONNECTION_LOST_START_TEXT = 'Connection lost. Click the button again to start the download.';

const clientDisplay = makeProgressDisplay({
  section: 'progress-section', text: 'progress-text', bar: 'progress-bar', speed: 'progress-speed',
  figures: 'progress-figures',
});

// From the start of a download until its final event or a failed start, unpacking included.
function clientDownloadInProgress() {
  return isRunning(JOBS.download) || isRunning(JOBS.unpacking);
}

function endClientDownload() {
  endJob(JOBS.download);
  endJob(JOBS.unpacking);
}

// Whether the space line was read again since this run's bytes began to arrive.
let spaceCheckedWhileRunning = false;
// Whether the space line tells why the last click could not start the download: it stays until
// the next start, whatever a space check finds meanwhile.
let startFailureShown = false;
// What the display shows of a download that is not running: null, 'paused' or 'connection-lost'.
// It keeps the bytes on disk in its bar and figures until the download goes on.
let stoppedDownload = null;
// The archive's bytes of the last progress event: { bytes, total }.
let lastClientBytes = { bytes: 0, total: 0 };
// Whether the last report offers to go on with a download ("Resume download", "Finish installation").
let resumeOffered = false;
// The launcher's failure for the connection that was lost, for the hint beside the display.
let lostConnection = null;

function setProgress(percent, text) {
  showDisplay(clientDisplay, percent, text);
}

function hideProgress() {
  stoppedDownload = null;
  clearWarning(JOBS.download);
  resetDisplay(clientDisplay);
  forgetTransfer(clientDisplay);
}

function downloadPercent(bytes, total) {
  return total > 0 ? Math.min(99, (bytes / total) * 100) : 0;
}

// A download that stopped: the bar and the sizes of what is on disk stay, the speed goes.
function showStoppedDownload(kind, bytes, total) {
  stoppedDownload = kind;
  forgetTransfer(clientDisplay);
  const percent = downloadPercent(bytes, total);
  if (kind === 'paused') {
    setProgress(percent, 'Download paused at ' + Math.round(percent) + '%.');
  } else {
    const resumes = bytes > 0 || resumeOffered;
    setProgress(percent, resumes ? CONNECTION_LOST_TEXT : CONNECTION_LOST_START_TEXT);
    // Beside the fixed line: what the player can do about it.
    const failure = describeFailure(lostConnection, resumes ? 'client' : 'client-start');
    warn(JOBS.download, $('progress-hint'), { kind: failure.kind, text: failure.sentence + ' ' + failure.step });
  }
  clientDisplay.speed = '';
  let figures = '';
  if (bytes > 0) figures = formatSize(bytes) + (total > 0 ? ' of ' + formatSize(total) : '') + ' on disk';
  setFigures(clientDisplay, figures);
}

function showConnectionLost(failure) {
  lostConnection = failure;
  showStoppedDownload('connection-lost', lastClientBytes.bytes, lastClientBytes.total);
  console.error('client download stopped:', failure.text);
}

// A lost connection can be resumed from the bytes on disk; an untrusted server cannot.
function isResumableConnectionFailure(failure) {
  return failure.kind === KINDS.transient;
}

// A download that could not start made no connection: nothing was lost. What was on disk stays
// as it was, and the failure is told once, in the line above the button, where the reason a
// download cannot start now is told before any click too.
function onDownloadStartFailed(failure) {
  if (!isResumableConnectionFailure(failure)) {
    hideProgress();
    showFailure('client', failure);
    return;
  }
  console.error('client download did not start:', failure.text);
  const { bytes, total } = lastClientBytes;
  if (bytes > 0) showStoppedDownload('paused', bytes, total);
  else hideProgress();
  const told = describeFailure(failure, bytes > 0 || resumeOffered ? 'client' : 'client-start');
  const line = $('install-space');
  warn(JOBS.download, line, { kind: told.kind, text: told.sentence + ' ' + told.step });
  line.classList.add('short');
  startFailureShown = true;
}

function startClientDownload() {
  forgetTransfer(clientDisplay);
  stoppedDownload = null;
  setFigures(clientDisplay, '');
  clearPatchProgress();
  startJob(JOBS.download);
  spaceCheckedWhileRunning = false;
  startFailureShown = false;
  setProgress(0, 'Downloading client...');
  const downloadBtn = $('btn-download-client');
  downloadBtn.textContent = 'Pause download';
  downloadBtn.classList.remove('resume');
  downloadBtn.disabled = false;

  invoke(COMMANDS.downloadFullClient).catch((err) => {
    endClientDownload();
    downloadBtn.disabled = false;
    onDownloadStartFailed(failureOf(err));
    refreshInfo();
  });
}

function onDownloadClientClick() {
  if (clientDownloadInProgress()) {
    invoke(COMMANDS.pauseClientDownload).catch(() => {});
    return;
  }
  if (filesBusy()) return;
  startClientDownload();
}

// Exported for bench/page-progress.js, which measures it.
export function onClientDownloadProgress(event) {
  const p = eventPayload(event);
  if (!p || typeof p !== 'object') return;
  clearPatchProgress();
  const bytes = Number(p.bytesDownloaded) || 0;
  const total = Number(p.totalBytes) || 0;
  noteTransferredBytes(clientDisplay, bytes, total);
  lastClientBytes = { bytes, total };
  // Bytes arrive: a warning the space line gave before the start is over; read it again once.
  if (!spaceCheckedWhileRunning) {
    spaceCheckedWhileRunning = true;
    showInstallSpace();
  }
  if (total > 0) {
    const percent = downloadPercent(bytes, total);
    setProgress(percent, 'Downloading client... ' + Math.round(percent) + '%');
  } else {
    setProgress(0, 'Downloading client...');
  }
}

function onClientExtractProgress(event) {
  const p = eventPayload(event);
  if (!p || p.phase !== 'unpacking') return;
  if (!isRunning(JOBS.unpacking)) {
    startJob(JOBS.unpacking);
    endJob(JOBS.download);
  }
  forgetTransfer(clientDisplay);
  setFigures(clientDisplay, '');
  const downloadBtn = $('btn-download-client');
  downloadBtn.disabled = true;
  downloadBtn.textContent = 'Unpacking...';
  const current = Number(p.currentEntry) || 0;
  const total = Number(p.totalEntries) || 0;
  if (total > 0) {
    const percent = Math.min(100, Math.round((current / total) * 100));
    setProgress(percent, 'Unpacking game files... (' + current + '/' + total + ')');
  } else {
    setProgress(0, 'Unpacking game files...');
  }
}

function onDownloadFullClientDone(event) {
  endClientDownload();
  $('btn-download-client').disabled = false;
  const done = parseDonePayload(event);
  if (!done) {
    hideProgress();
    refreshInfo();
    return;
  }
  if (done.ok) {
    showFinished(clientDisplay, 'Installation complete.');
    setTimeout(hideProgress, 800);
    updateWhenDueAfterInstall();
    refreshInfo();
    return;
  }
  refreshInfo();
  if (done.kind === KINDS.paused) {
    showStoppedDownload('paused', lastClientBytes.bytes, lastClientBytes.total);
  } else if (done.text === '') {
    hideProgress();
  } else if (isResumableConnectionFailure(done)) {
    showConnectionLost(done);
  } else {
    hideProgress();
    showFailure('client', done);
  }
}

// The panel is only there while the game is not installed; after a pause the button offers to
// resume.
function applyInfoToDownload(info) {
  const installed = info.wow_installed === true;
  $('client-download-panel').classList.toggle('hidden', installed);
  const downloadBtn = $('btn-download-client');
  downloadBtn.disabled = installed;
  const partial = info.partial_client_download || {};
  const hasPartial = partial.has_partial_client_download === true;
  const interrupted = info.client_install_interrupted === true;
  resumeOffered = !installed && (hasPartial || interrupted);
  downloadBtn.textContent = interrupted ? 'Finish installation' : hasPartial ? 'Resume download' : 'Download client';
  downloadBtn.classList.toggle('resume', hasPartial || interrupted);
  downloadBtn.removeAttribute('title');
  showPartialDownload(installed ? null : partial);
  if (installed) $('install-space').textContent = '';
  else showInstallSpace();
}

// Before the download: how large it is and whether the game folder's drive has room for it.
async function showInstallSpace() {
  let space;
  const line = $('install-space');
  try {
    space = (await invoke(COMMANDS.getInstallSpace)) || {};
  } catch (err) {
    // A running download tells its own failures; the line goes quiet.
    if (clientDownloadInProgress()) {
      if (showsWarning(JOBS.download, line)) clearWarning(JOBS.download);
      line.textContent = '';
      line.classList.remove('short');
      return;
    }
    // Before any click the player learns that the download cannot start now, and why, unless the
    // display or the last click already tells it.
    if (startFailureShown) return;
    const failure = describeFailure(err, 'client-start');
    warn(JOBS.download, line, { kind: failure.kind, text: failure.sentence + ' ' + failure.step });
    line.classList.toggle('short', showsWarning(JOBS.download, line));
    return;
  }
  noteInstallSpace(space);
  if (startFailureShown) return;
  if (showsWarning(JOBS.download, line)) clearWarning(JOBS.download);
  const needed = Number(space.needed_bytes);
  const free = Number(space.free_bytes);
  const parts = [];
  if (space.archive_bytes != null) parts.push('Download ' + formatSize(Number(space.archive_bytes)));
  if (space.needed_bytes != null) parts.push('needs ' + formatSize(needed) + ' on the drive');
  if (space.free_bytes != null) parts.push(formatSize(free) + ' free');
  const short = space.needed_bytes != null && space.free_bytes != null && free < needed;
  line.textContent = parts.join(' · ') + (short ? ' · not enough free space' : '');
  line.classList.toggle('short', short);
}

// The bytes on disk of a download that is not running, also after the launcher was closed.
function showPartialDownload(partial) {
  if (clientDownloadInProgress()) return;
  const bytes = partial ? Number(partial.partial_download_bytes) || 0 : 0;
  if (!partial || partial.has_partial_client_download !== true || bytes === 0) {
    // Nothing is on disk (any more): a paused display goes, a lost connection shows no bytes.
    lastClientBytes = { bytes: 0, total: lastClientBytes.total };
    if (stoppedDownload === 'paused') hideProgress();
    else if (stoppedDownload === 'connection-lost') showStoppedDownload('connection-lost', 0, lastClientBytes.total);
    stoppedDownload = null;
    return;
  }
  // Without the CDN the report cannot tell the total; the last one known still holds.
  const total = Number(partial.partial_download_total) || lastClientBytes.total;
  lastClientBytes = { bytes, total };
  showStoppedDownload(stoppedDownload || 'paused', bytes, total);
}

$('btn-download-client').addEventListener('click', onDownloadClientClick);
onInfo(applyInfoToDownload);
onEvent(EVENTS.clientDownloadProgress, onClientDownloadProgress);
onEvent(EVENTS.clientExtractProgress, onClientExtractProgress);
onEvent(EVENTS.downloadFullClientDone, onDownloadFullClientDone);
