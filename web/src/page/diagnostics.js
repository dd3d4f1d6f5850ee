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

// The clipboard API where the page may use it; elsewhere (a page that is not a secure context) the
// browser's copy command on a selected text.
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
  let text;
  try {
    text = String(await invoke(COMMANDS.getDiagnostics));
  } catch (err) {
    setStatus('The diagnostics could not be gathered: ' + errorText(err));
    return;
  }
  if (await copyText(text)) {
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
