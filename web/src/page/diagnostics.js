// The settings dialog's "Support" section, for a player who asks for help: "Copy diagnostics" puts
// the launcher's version, the system's name and the log's last lines on the clipboard (the launcher
// gathers the text), and "Open log folder" shows the folder of the log files in the system's file
// manager (the launcher knows the folder; the page names none).

import { COMMANDS } from './names.js';
import { $ } from './dom.js';
import { invoke, errorText } from './bridge.js';

function setStatus(text) {
  $('settings-support-status').textContent = text;
}

// Written within the click, with the text to follow once the launcher has gathered it: an engine
// that lets a page write the clipboard only in answer to a click (WebKit) still counts this one.
function copyAsItFollows(gathered) {
  if (!navigator.clipboard || typeof navigator.clipboard.write !== 'function' || typeof ClipboardItem !== 'function') {
    return Promise.resolve(false);
  }
  try {
    const item = new ClipboardItem({ 'text/plain': gathered.then((text) => new Blob([text], { type: 'text/plain' })) });
    return navigator.clipboard.write([item]).then(() => true, () => false);
  } catch {
    return Promise.resolve(false);
  }
}

// Else the text itself: the clipboard API where the page may use it, or the browser's copy command
// on a selected text (a page that is not a secure context).
async function copyText(text) {
  if (navigator.clipboard && typeof navigator.clipboard.writeText === 'function') {
    try {
      await navigator.clipboard.writeText(text);
      return true;
    } catch {
      // refused: the copy command below may still be allowed
    }
  }
  const area = document.createElement('textarea');
  area.value = text;
  area.setAttribute('readonly', '');
  area.className = 'offscreen-copy';
  document.body.append(area);
  area.select();
  let copied = false;
  try {
    copied = document.execCommand('copy');
  } catch {
    copied = false;
  }
  area.remove();
  return copied;
}

async function copyDiagnostics() {
  setStatus('');
  const gathered = invoke(COMMANDS.getDiagnostics).then(String);
  const copiedAsItFollowed = copyAsItFollows(gathered);
  let text;
  try {
    text = await gathered;
  } catch (err) {
    setStatus('The diagnostics could not be gathered: ' + errorText(err));
    return;
  }
  if (await copiedAsItFollowed || await copyText(text)) {
    setStatus('The diagnostics were copied. Paste them into your message to the server\'s staff.');
  } else {
    setStatus('The diagnostics could not be put on the clipboard. Open the log folder and send the file launcher.log instead.');
  }
}

async function openLogFolder() {
  setStatus('');
  try {
    await invoke(COMMANDS.openLogFolder);
  } catch (err) {
    setStatus('The log folder could not be opened: ' + errorText(err));
  }
}

export function resetSupportSection() {
  setStatus('');
}

$('settings-diagnostics-btn').addEventListener('click', copyDiagnostics);
$('settings-log-folder-btn').addEventListener('click', openLogFolder);
