// Start-up, run last: with the loading overlay showing, the update check, the info report, the
// news and the developer flag are asked for at once; then either the launcher-update dialog or
// the main content appears.

/* global COMMANDS, $, invoke, checkLauncherUpdate, refreshInfo, loadNews, showUpdateModal */
/* exported showMainContent */

function hideLoading() {
  const overlay = $('loading-overlay');
  overlay.classList.remove('visible');
  overlay.classList.add('hidden');
  overlay.setAttribute('aria-hidden', 'true');
}

function showMainContent() {
  document.querySelectorAll('.main-content').forEach((el) => el.classList.add('visible'));
}

async function startLauncher() {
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
    showUpdateModal(String(updateResult.remote_version), isDev);
  } else {
    showMainContent();
  }
}

startLauncher();
