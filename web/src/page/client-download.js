// Client download: the panel shown while the game is not installed, its download button with the
// pause and resume states, the client progress display, and the events of the download and
// unpacking worker.

/* global COMMANDS, EVENTS, $, invoke, onEvent, eventPayload, parseDonePayload, errorText, failureKind,
   makeProgressDisplay, showDisplay, resetDisplay, noteTransferredBytes, forgetTransfer,
   onInfo, refreshInfo, clearPatchProgress, updateWhenDueAfterInstall */

const CONNECTION_LOST_TEXT = 'Connection lost. Click the button again to resume.';

const _clientDisplay = makeProgressDisplay({
  section: 'progress-section', text: 'progress-text', bar: 'progress-bar', speed: 'progress-speed',
});

// From the start of a download until its final event or a failed start.
let _clientDownloadInProgress = false;

function setProgress(percent, text) {
  showDisplay(_clientDisplay, percent, text);
}

function hideProgress() {
  resetDisplay(_clientDisplay);
  forgetTransfer(_clientDisplay);
}

function showConnectionLost() {
  setProgress(0, CONNECTION_LOST_TEXT);
}

function startClientDownload() {
  forgetTransfer(_clientDisplay);
  clearPatchProgress();
  _clientDownloadInProgress = true;
  setProgress(0, 'Downloading client...');
  const downloadBtn = $('btn-download-client');
  downloadBtn.textContent = 'Pause download';
  downloadBtn.classList.remove('resume');
  downloadBtn.disabled = false;
  $('btn-launch-or-update').disabled = true;

  invoke(COMMANDS.downloadFullClient).catch((err) => {
    _clientDownloadInProgress = false;
    downloadBtn.disabled = false;
    refreshInfo();
    const text = errorText(err);
    if (failureKind(text) === 'connection') {
      showConnectionLost();
    } else {
      hideProgress();
      window.alert(text);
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
  noteTransferredBytes(_clientDisplay, bytes);
  if (total > 0) {
    const percent = Math.min(99, (bytes / total) * 100);
    setProgress(percent, 'Downloading client... ' + Math.round(percent) + '%');
  } else {
    setProgress(0, 'Downloading client...');
  }
}

function onClientExtractProgress(event) {
  const p = eventPayload(event);
  if (!p || p.phase !== 'unpacking') return;
  forgetTransfer(_clientDisplay);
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
  const kind = failureKind(done.error);
  if (done.error === '' || kind === 'paused') {
    hideProgress();
  } else if (kind === 'connection') {
    showConnectionLost();
  } else {
    hideProgress();
    window.alert(done.error);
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
  downloadBtn.textContent = interrupted ? 'Finish installation' : hasPartial ? 'Resume download' : 'Download client';
  downloadBtn.classList.toggle('resume', hasPartial || interrupted);
  downloadBtn.removeAttribute('title');
}

$('btn-download-client').addEventListener('click', onDownloadClientClick);
onInfo(applyInfoToDownload);
onEvent(EVENTS.clientDownloadProgress, onClientDownloadProgress);
onEvent(EVENTS.clientExtractProgress, onClientExtractProgress);
onEvent(EVENTS.downloadFullClientDone, onDownloadFullClientDone);
