// The settings dialog's "Launcher" section: the player's download speed limit, the number of
// download connections and what the launcher does once the game has started. They are the
// player's own preferences, kept per user by the launcher (get/set_launcher_preferences); a limit
// saved during a download applies to it at once.

import { COMMANDS } from './names.js';
import { $ } from './dom.js';
import { invoke, errorText } from './bridge.js';

const KB = 1024;
const MB = 1024 * 1024;
const SAVED_MESSAGE_MS = 3000;

let messageTimer = null;

function showMessage(text) {
  clearTimeout(messageTimer);
  $('settings-launcher-msg').textContent = text;
}

// A limit in bytes per second as the number and unit the player sees: MB/s from 1 MB/s up.
export function limitForDisplay(bytesPerSecond) {
  if (bytesPerSecond >= MB) return { value: Math.round((bytesPerSecond / MB) * 100) / 100, unit: MB };
  return { value: Math.max(1, Math.round(bytesPerSecond / KB)), unit: KB };
}

// The limit the fields ask for, in bytes per second: '' for none, null when the number is no speed.
export function limitFromFields(limited, valueText, unit) {
  if (!limited) return '';
  const value = Number(valueText);
  if (String(valueText).trim() === '' || !Number.isFinite(value) || value * unit < KB) return null;
  return String(Math.round(value * unit));
}

function showLimitFields() {
  const limited = $('settings-limit-on').checked;
  $('settings-limit-value').disabled = !limited;
  $('settings-limit-unit').disabled = !limited;
}

function fillFields(preferences) {
  const limit = preferences.downloadLimit;
  $('settings-limit-on').checked = limit != null;
  const shown = limitForDisplay(limit != null ? limit : 5 * MB);
  $('settings-limit-value').value = String(shown.value);
  $('settings-limit-unit').value = String(shown.unit);
  showLimitFields();
  $('settings-connections').value = String(preferences.connections);
  $('settings-after-launch').value = preferences.afterLaunch;
}

// Called as the dialog opens: the fields show what is saved.
export async function loadLauncherSettings() {
  showMessage('');
  try {
    fillFields((await invoke(COMMANDS.getLauncherPreferences)) || {});
  } catch (err) {
    showMessage('The launcher settings could not be read: ' + errorText(err));
  }
}

async function saveLauncherSettings() {
  const downloadLimit = limitFromFields($('settings-limit-on').checked, $('settings-limit-value').value,
    Number($('settings-limit-unit').value));
  if (downloadLimit === null) {
    showMessage('Enter a download speed of at least 1 KB/s.');
    $('settings-limit-value').focus();
    return;
  }
  const args = {
    downloadLimit,
    connections: $('settings-connections').value,
    afterLaunch: $('settings-after-launch').value,
  };
  try {
    fillFields(await invoke(COMMANDS.setLauncherPreferences, args));
  } catch (err) {
    showMessage('The launcher settings could not be saved: ' + errorText(err));
    return;
  }
  showMessage('Launcher settings saved.');
  messageTimer = setTimeout(() => { $('settings-launcher-msg').textContent = ''; }, SAVED_MESSAGE_MS);
}

$('settings-limit-on').addEventListener('change', showLimitFields);
$('settings-launcher-save-btn').addEventListener('click', saveLauncherSettings);
