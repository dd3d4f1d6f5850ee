// The launcher-update dialog: shown at start-up when the CDN offers a newer launcher; it
// downloads the new launcher and restarts; in developer mode, or after the update failed, it may be skipped.

/* global COMMANDS, $, invoke, describeFailure, showFailure, showMainContent, focusMainAction,
   openDialog, closeDialog, setDialogEscape */
/* exported checkLauncherUpdate, showUpdateModal */

// The result of the start-up check, or null.
let _launcherUpdateResult = null;

// Never fails: a failed check counts as no result.
async function checkLauncherUpdate() {
  try {
    _launcherUpdateResult = await invoke(COMMANDS.checkLauncherUpdate);
  } catch (err) {
    console.error(COMMANDS.checkLauncherUpdate + ' failed:', err);
    _launcherUpdateResult = null;
  }
  return _launcherUpdateResult;
}

function showUpdateModal(remoteVersion, isDev) {
  $('update-modal-title').textContent = 'Launcher update available' + (remoteVersion ? ' (v' + remoteVersion + ')' : '');
  $('update-modal-version').textContent = '';
  $('btn-skip-update').classList.toggle('hidden', !isDev);
  // Without developer mode the dialog cannot be dismissed, by Escape neither.
  openDialog($('update-modal-overlay'), { onEscape: isDev ? onSkipUpdate : null });
}

function hideUpdateModal() {
  closeDialog($('update-modal-overlay'));
}

function setUpdating(updating) {
  $('btn-download-restart').disabled = updating;
  document.querySelector('.update-modal').classList.toggle('updating', updating);
  $('update-modal-loading').classList.toggle('visible', updating);
}

// The player may always go on with the launcher at hand: the dialog says why the update failed and
// offers to continue, so a broken release or a lasting network failure never keeps the game away.
function onLauncherUpdateFailed(err) {
  setUpdating(false);
  const stored = _launcherUpdateResult && _launcherUpdateResult.remote_version;
  $('update-modal-version').textContent =
    'v' + (stored ? String(stored) : '') + ' could not be installed: ' + describeFailure(err, 'launcher-update').sentence;
  const skip = $('btn-skip-update');
  skip.textContent = 'Continue with this launcher';
  skip.classList.remove('hidden');
  setDialogEscape($('update-modal-overlay'), onSkipUpdate);
  showFailure('launcher-update', err);
}

async function onDownloadAndRestart() {
  let result = _launcherUpdateResult;
  if (!result) {
    try {
      result = await invoke(COMMANDS.checkLauncherUpdate);
      _launcherUpdateResult = result;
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
  } catch (err) {
    onLauncherUpdateFailed(err);
  }
}

function onSkipUpdate() {
  hideUpdateModal();
  showMainContent();
  focusMainAction();
}

$('btn-download-restart').addEventListener('click', onDownloadAndRestart);
$('btn-skip-update').addEventListener('click', onSkipUpdate);
