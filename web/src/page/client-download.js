// Client download: the panel shown while the game is not installed, its download button with the
// pause and resume states, the client progress display, and the events of the download and
// unpacking worker.

/* global COMMANDS, EVENTS, KINDS, $, invoke, onEvent, eventPayload, parseDonePayload, failureOf,
   describeFailure, showFailure,
   makeProgressDisplay, showDisplay, resetDisplay, noteTransferredBytes, forgetTransfer, setFigures, formatSize,
   onInfo, refreshInfo, clearPatchProgress, updateWhenDueAfterInstall, setLaunchBlocked, LAUNCH_BLOCKED */

// After a lost connection the line says what the button's next click does: go on from the bytes
// on disk, or start afresh when there are none.
const CONNECTION_LOST_TEXT = 'Connection lost. Click the button again to resume.';
const CONNECTION_LOST_START_TEXT = 'Connection lost. Click the button again to start the download.';

const _clientDisplay = makeProgressDisplay({
  section: 'progress-section', text: 'progress-text', bar: 'progress-bar', speed: 'progress-speed',
  figures: 'progress-figures',
});

// From the start of a download until its final event or a failed start.
let _clientDownloadInProgress = false;
// What the display shows of a download that is not running: null, 'paused' or 'connection-lost'.
// It keeps the bytes on disk in its bar and figures until the download goes on.
let _stoppedDownload = null;
// The archive's bytes of the last progress event: { bytes, total }.
let _lastClientBytes = { bytes: 0, total: 0 };
// Whether the last report offers to go on with a download ("Resume download", "Finish installation").
let _resumeOffered = false;
// The launcher's failure for the connection that was lost, for the hint beside the display.
let _lostConnection = null;

function setProgress(percent, text) {
  showDisplay(_clientDisplay, percent, text);
}

function hideProgress() {
  _stoppedDownload = null;
  $('progress-hint').textContent = '';
  resetDisplay(_clientDisplay);
  forgetTransfer(_clientDisplay);
}

function downloadPercent(bytes, total) {
  return total > 0 ? Math.min(99, (bytes / total) * 100) : 0;
}

// A download that stopped: the bar and the sizes of what is on disk stay, the speed goes.
function showStoppedDownload(kind, bytes, total) {
  _stoppedDownload = kind;
  forgetTransfer(_clientDisplay);
  const percent = downloadPercent(bytes, total);
  if (kind === 'paused') {
    setProgress(percent, 'Download paused at ' + Math.round(percent) + '%.');
  } else {
    const resumes = bytes > 0 || _resumeOffered;
    setProgress(percent, resumes ? CONNECTION_LOST_TEXT : CONNECTION_LOST_START_TEXT);
    // Beside the fixed line: what the player can do about it.
    const failure = describeFailure(_lostConnection, resumes ? 'client' : 'client-start');
    $('progress-hint').textContent = failure.sentence + ' ' + failure.step;
  }
  _clientDisplay.speed = '';
  let figures = '';
  if (bytes > 0) figures = formatSize(bytes) + (total > 0 ? ' of ' + formatSize(total) : '') + ' on disk';
  setFigures(_clientDisplay, figures);
}

function showConnectionLost(failure) {
  _lostConnection = failure;
  showStoppedDownload('connection-lost', _lastClientBytes.bytes, _lastClientBytes.total);
  console.error('client download stopped:', failure.text);
}

// A lost connection can be resumed from the bytes on disk; an untrusted server cannot.
function isResumableConnectionFailure(failure) {
  return failure.kind === KINDS.transient;
}

function startClientDownload() {
  forgetTransfer(_clientDisplay);
  _stoppedDownload = null;
  setFigures(_clientDisplay, '');
  $('progress-hint').textContent = '';
  clearPatchProgress();
  _clientDownloadInProgress = true;
  setProgress(0, 'Downloading client...');
  const downloadBtn = $('btn-download-client');
  downloadBtn.textContent = 'Pause download';
  downloadBtn.classList.remove('resume');
  downloadBtn.disabled = false;
  setLaunchBlocked(LAUNCH_BLOCKED.installing);

  invoke(COMMANDS.downloadFullClient).catch((err) => {
    _clientDownloadInProgress = false;
    downloadBtn.disabled = false;
    refreshInfo();
    const failure = failureOf(err);
    if (isResumableConnectionFailure(failure)) {
      showConnectionLost(failure);
    } else {
      hideProgress();
      showFailure('client', failure);
    }
  });
}

function onDownloadClientClick() {
  if (_clientDownloadInProgress) {
    invoke(COMMANDS.pauseClientDownload).catch(() => {});
    return;
  }
  startClientDownload();
}

function onClientDownloadProgress(event) {
  const p = eventPayload(event);
  if (!p || typeof p !== 'object') return;
  clearPatchProgress();
  const bytes = Number(p.bytesDownloaded) || 0;
  const total = Number(p.totalBytes) || 0;
  noteTransferredBytes(_clientDisplay, bytes, total);
  _lastClientBytes = { bytes, total };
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
  forgetTransfer(_clientDisplay);
  setFigures(_clientDisplay, '');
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
  _clientDownloadInProgress = false;
  $('btn-download-client').disabled = false;
  const done = parseDonePayload(event);
  if (!done) {
    hideProgress();
    refreshInfo();
    return;
  }
  if (done.ok) {
    setProgress(100, 'Installation complete.');
    setTimeout(hideProgress, 800);
    updateWhenDueAfterInstall();
    refreshInfo();
    return;
  }
  refreshInfo();
  if (done.kind === KINDS.paused) {
    showStoppedDownload('paused', _lastClientBytes.bytes, _lastClientBytes.total);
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
  _resumeOffered = !installed && (hasPartial || interrupted);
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
    // Before any click the player learns that the download cannot start now, and why.
    const failure = describeFailure(err, 'client-start');
    line.textContent = failure.sentence + ' ' + failure.step;
    line.classList.add('short');
    return;
  }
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
  if (_clientDownloadInProgress) return;
  const bytes = partial ? Number(partial.partial_download_bytes) || 0 : 0;
  if (!partial || partial.has_partial_client_download !== true || bytes === 0) {
    // Nothing is on disk (any more): a paused display goes, a lost connection shows no bytes.
    _lastClientBytes = { bytes: 0, total: _lastClientBytes.total };
    if (_stoppedDownload === 'paused') hideProgress();
    else if (_stoppedDownload === 'connection-lost') showStoppedDownload('connection-lost', 0, _lastClientBytes.total);
    _stoppedDownload = null;
    return;
  }
  // Without the CDN the report cannot tell the total; the last one known still holds.
  const total = Number(partial.partial_download_total) || _lastClientBytes.total;
  _lastClientBytes = { bytes, total };
  showStoppedDownload(_stoppedDownload || 'paused', bytes, total);
}

$('btn-download-client').addEventListener('click', onDownloadClientClick);
onInfo(applyInfoToDownload);
onEvent(EVENTS.clientDownloadProgress, onClientDownloadProgress);
onEvent(EVENTS.clientExtractProgress, onClientExtractProgress);
onEvent(EVENTS.downloadFullClientDone, onDownloadFullClientDone);
