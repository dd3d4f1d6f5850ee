// The settings dialog behind the gear button: the game folder and executable, and the game's
// resolution, refresh rate and window mode once it has a Config.wtf; then the launcher's own
// settings (launcher-settings.js).

import { COMMANDS } from './names.js';
import { $, closeOnBackdrop } from './dom.js';
import { invoke } from './bridge.js';
import { openDialog, closeDialog } from './dialogs.js';
import { showFailure } from './failures.js';
import { loadLauncherSettings } from './launcher-settings.js';
import { resetGameCacheSection } from './game-cache.js';
import { resetSupportSection } from './diagnostics.js';

const SAVED_MESSAGE_MS = 3000;

let savedMessageTimer = null;

function fillSelect(select, options, current) {
  select.replaceChildren();
  for (const [value, label] of options) {
    const option = new Option(label, value);
    option.selected = value === current;
    select.add(option);
  }
}

// A current value the list does not offer goes first, selected.
function fillSelectKeepingCurrent(select, values, current, labelOf) {
  fillSelect(select, values.map((v) => [String(v), labelOf(String(v))]), current);
  if (current !== '' && !values.some((v) => String(v) === current)) {
    const option = new Option(labelOf(current), current);
    select.add(option, 0);
    option.selected = true;
  }
}

function showSavedMessage(shown) {
  const msg = $('settings-saved-msg');
  msg.classList.toggle('hidden', !shown);
  msg.setAttribute('aria-hidden', shown ? 'false' : 'true');
}

function pathText(value) {
  return value == null || String(value) === '' ? '—' : String(value);
}

async function openSettings() {
  try {
    const status = (await invoke(COMMANDS.getConfigWtfStatus)) || {};
    $('settings-game-root').textContent = pathText(status.game_root);
    $('settings-executable').textContent = pathText(status.executable);
    const found = status.config_found === true;
    $('settings-config-not-found').classList.toggle('hidden', found);
    $('settings-game-form').classList.toggle('hidden', !found);
    if (found) {
      const modes = (await invoke(COMMANDS.getDisplayModes)) || {};
      const text = (v) => (v == null ? '' : String(v));
      fillSelectKeepingCurrent($('settings-resolution'), modes.resolutions || [], text(status.resolution), (v) => v);
      fillSelectKeepingCurrent($('settings-refresh'), modes.refresh_rates || [], text(status.refresh), (v) => v + ' Hz');
      fillSelect($('settings-window-mode'),
        (modes.window_modes || []).map(([value, label]) => [String(value), String(label)]),
        text(status.window_mode));
      showSavedMessage(false);
    }
  } catch (err) {
    showFailure('settings', err);
    return;
  }
  await loadLauncherSettings();
  resetGameCacheSection();
  resetSupportSection();
  openDialog($('settings-modal-overlay'), { onEscape: closeSettings });
}

function closeSettings() {
  closeDialog($('settings-modal-overlay'));
}

async function applySettings() {
  const args = {
    resolution: $('settings-resolution').value,
    refresh: $('settings-refresh').value,
    windowMode: $('settings-window-mode').value,
  };
  try {
    await invoke(COMMANDS.applyGameSettings, args);
  } catch (err) {
    showFailure('settings', err);
    return;
  }
  showSavedMessage(true);
  clearTimeout(savedMessageTimer);
  savedMessageTimer = setTimeout(() => showSavedMessage(false), SAVED_MESSAGE_MS);
}

$('btn-settings').addEventListener('click', openSettings);
$('settings-modal-close').addEventListener('click', closeSettings);
$('settings-apply-btn').addEventListener('click', applySettings);
closeOnBackdrop($('settings-modal-overlay'), closeSettings);
