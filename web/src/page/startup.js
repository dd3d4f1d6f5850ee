// Start-up, run by the page's entry once every area is set up: the main content is there at
// once, with the loading box over it, and the update check, the info report, the news and the
// developer flag are asked for at once. A CDN that is slow to answer holds up none of the page:
// the settings work meanwhile. Once the answers are in, the loading box goes, and a newer launcher
// takes the main content's place with its dialog.

import { COMMANDS } from './names.js';
import { $ } from './dom.js';
import { invoke } from './bridge.js';
import { refreshInfo } from './info.js';
import { loadNews } from './news.js';
import { checkLauncherUpdate, showUpdateModal } from './launcher-update.js';
import { setMainContentShown, showMainContent } from './main-content.js';

function hideLoading() {
  const overlay = $('loading-overlay');
  overlay.classList.remove('visible');
  overlay.classList.add('hidden');
  overlay.setAttribute('aria-hidden', 'true');
}

export async function startLauncher() {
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
