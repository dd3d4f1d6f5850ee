// "Clear game cache" in the settings dialog: removes the game's own cache (Cache/WDB, what the game
// keeps of names, items and quests) once the player confirms; the launcher's download folder beside
// it is never touched. The button waits while a job changes the game files or the game is starting,
// and says why; the outcome is told in plain words under it.

import { COMMANDS } from './names.js';
import { $ } from './dom.js';
import { invoke } from './bridge.js';
import { describeFailure } from './failures.js';
import { JOBS, filesBusy, isRunning, onMainActionChange } from './main-action.js';

let clearing = false;

// Why the cache cannot be cleared now, or ''.
function blockedReason() {
  if (isRunning(JOBS.launchStarting)) return 'The game is starting: close it before you clear its cache.';
  if (filesBusy()) return 'You can clear the cache once the launcher is done with the game files.';
  return '';
}

function showConfirmation(shown) {
  $('settings-cache-confirm').classList.toggle('hidden', !shown);
  $('settings-cache-btn').classList.toggle('hidden', shown);
}

function render() {
  const reason = blockedReason();
  $('settings-cache-btn').disabled = clearing || reason !== '';
  $('settings-cache-confirm-btn').disabled = clearing || reason !== '';
  $('settings-cache-reason').textContent = reason;
  if (reason !== '' && !clearing) showConfirmation(false);
}

function setStatus(text) {
  $('settings-cache-status').textContent = text;
}

function askToClear() {
  if (blockedReason() !== '') return;
  setStatus('');
  showConfirmation(true);
  $('settings-cache-confirm-btn').focus();
}

function cancelClearing() {
  showConfirmation(false);
  $('settings-cache-btn').focus();
}

async function clearCache() {
  if (clearing || blockedReason() !== '') return;
  clearing = true;
  render();
  setStatus('Clearing the game\'s cache…');
  try {
    const outcome = (await invoke(COMMANDS.clearGameCache)) || {};
    setStatus(outcome.cleared === true ? 'The game\'s cache was cleared.' : 'There was no cache to clear.');
  } catch (err) {
    const failure = describeFailure(err, 'cache');
    setStatus(failure.sentence + ' ' + failure.step);
  } finally {
    clearing = false;
    showConfirmation(false);
    render();
    $('settings-cache-btn').focus();
  }
}

// The dialog opens without the last visit's question or outcome.
export function resetGameCacheSection() {
  if (clearing) return;
  setStatus('');
  showConfirmation(false);
}

$('settings-cache-btn').addEventListener('click', askToClear);
$('settings-cache-confirm-btn').addEventListener('click', clearCache);
$('settings-cache-cancel-btn').addEventListener('click', cancelClearing);
onMainActionChange(render);
