// Start-up, run last: the main content is there at once, with the loading box over it, and the
// update check, the info report, the news and the developer flag are asked for at once. A CDN that
// is slow to answer holds up none of the page: the settings work meanwhile. Once the answers are
// in, the loading box goes, and a newer launcher takes the main content's place with its dialog.

/* global COMMANDS, $, invoke, checkLauncherUpdate, refreshInfo, loadNews, showUpdateModal */
/* exported showMainContent, focusMainAction */

function hideLoading() {
  const overlay = $('loading-overlay');
  overlay.classList.remove('visible');
  overlay.classList.add('hidden');
  overlay.setAttribute('aria-hidden', 'true');
}

function setMainContentShown(shown) {
  document.querySelectorAll('.main-content').forEach((el) => el.classList.toggle('visible', shown));
}

function showMainContent() {
  setMainContentShown(true);
}

// Keyboard focus on what the player most likely wants next: the download while the game is not
// installed, else the launch or update button.
function focusMainAction() {
  const candidates = [$('btn-download-client'), $('btn-launch-or-update')];
  const target = candidates.find((btn) => !btn.disabled && btn.getClientRects().length > 0);
  if (target) target.focus();
}

async function startLauncher() {
  showMainContent();
  let updateResult = null;
  let isDev = false;
  try {
    const results = await Promise.all([
      checkLauncherUpdate(),
      refreshInfo(),
      loadNews(),
      invoke(COMMANDS.isLauncherDev).then((dev) => dev === true, () => false),
    ]);
    updateResult = results[0];
    isDev = results[3];
  } catch (err) {
    console.error('Start-up failed:', err);
    updateResult = null;
  }

  hideLoading();
  if (updateResult && updateResult.available && updateResult.remote_version) {
    setMainContentShown(false);
    showUpdateModal(String(updateResult.remote_version), isDev);
  }
}

startLauncher();
