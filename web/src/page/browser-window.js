// When the launcher shows this page in a browser window instead of a window of its own (on Windows
// without the WebView2 runtime): a bar that says once how to get the runtime, and a "Quit
// launcher" control, since the launcher otherwise runs until this window is closed. In the
// launcher's own window the command is not there and nothing is shown.

import { COMMANDS } from './names.js';
import { $, setShown } from './dom.js';
import { invoke } from './bridge.js';
import { showFailure } from './failures.js';
import { openInBrowser } from './links.js';

const WEBVIEW2_DOWNLOAD_URL = 'https://developer.microsoft.com/microsoft-edge/webview2/';

let inBrowserWindow = false;

function setBarPartShown(el, shown) {
  el.classList.toggle('hidden', !shown);
  el.setAttribute('aria-hidden', shown ? 'false' : 'true');
}

async function quitLauncher() {
  $('btn-quit-launcher').disabled = true;
  try {
    await invoke(COMMANDS.quitLauncher);
  } catch (err) {
    $('btn-quit-launcher').disabled = false;
    showFailure('quit', err);
    return;
  }
  leaveBrowserWindow('The launcher has ended. You can close this window.');
}

// The launcher behind this page has gone (it quit, or it restarts after an update and opens a
// window of its own): the page says so and closes its window where the browser lets it.
export function leaveBrowserWindow(text) {
  if (!inBrowserWindow) return;
  setBarPartShown($('browser-window-bar'), false);
  $('launcher-ended-text').textContent = text;
  setShown($('launcher-ended-overlay'), true);
  window.close();  // honoured where the launcher opened this window itself
}

async function showBrowserWindowBar() {
  let shownIn = null;
  try {
    shownIn = await invoke(COMMANDS.getBrowserWindow);
  } catch {
    return;  // the launcher's own window
  }
  inBrowserWindow = true;
  setBarPartShown($('browser-window-bar'), true);
  setBarPartShown($('webview2-notice'), Boolean(shownIn && shownIn.webview2_missing));
}

$('btn-quit-launcher').addEventListener('click', quitLauncher);
$('btn-get-webview2').addEventListener('click', () => openInBrowser(WEBVIEW2_DOWNLOAD_URL));
$('btn-dismiss-webview2').addEventListener('click', () => setBarPartShown($('webview2-notice'), false));
showBrowserWindowBar();
