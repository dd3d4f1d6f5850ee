// "Verify and repair" in the settings dialog: checks every file of the installed client against
// the client archive on the CDN and fetches only what is missing or damaged. The same button
// pauses a running repair; the next repair goes on from what is already in place.

import { COMMANDS, EVENTS, KINDS } from './names.js';
import { $ } from './dom.js';
import { invoke, onEvent, eventPayload, parseDonePayload, failureOf } from './bridge.js';
import { describeFailure } from './failures.js';
import { onInfo, refreshInfo } from './info.js';

let repairRunning = false;
let clientInstalled = false;

function setRepairStatus(text) {
  $('settings-repair-status').textContent = text;
}

function setRepairRunning(running) {
  repairRunning = running;
  const button = $('settings-repair-btn');
  button.textContent = running ? 'Pause repair' : 'Verify and repair';
  button.disabled = !running && !clientInstalled;
}

// A failed repair in the player's words with what to do next; the launcher's own text goes to the log.
function showRepairFailure(err) {
  console.error('repair failed:', failureOf(err).text);
  const failure = describeFailure(err, 'repair');
  setRepairStatus(failure.step ? failure.sentence + ' ' + failure.step : failure.sentence);
}

function plural(count, word) {
  return count + ' ' + word + (count === 1 ? '' : 's');
}

// What the finished repair did, in one sentence or two.
function repairReportText(report) {
  const repaired = Array.isArray(report.repairedFiles) ? report.repairedFiles.map(String) : [];
  const patched = Array.isArray(report.patchedFiles) ? report.patchedFiles.length : 0;
  let text = repaired.length === 0
    ? 'All ' + plural(Number(report.checkedFiles) || 0, 'file') + ' are intact.'
    : 'Repaired ' + plural(repaired.length, 'file') + ': ' + repaired.join(', ') + '.';
  if (patched > 0) text += ' ' + plural(patched, 'patched file') + ' left as the patches installed them.';
  const due = Array.isArray(report.patchFilesDue) ? report.patchFilesDue.length : 0;
  if (due > 0) {
    text += ' ' + plural(due, 'patch file') + (due === 1 ? ' differs' : ' differ') +
      ' from the server\'s patch list; "Update game" fetches ' + (due === 1 ? 'it' : 'them') + ' again.';
  }
  return text;
}

function onRepairProgress(event) {
  const p = eventPayload(event);
  if (!repairRunning || !p || typeof p !== 'object') return;
  const current = Number(p.currentEntry) || 0;
  const total = Number(p.totalEntries) || 0;
  if (p.phase === 'checking') {
    setRepairStatus('Checking files… (' + current + '/' + total + ')');
  } else if (p.phase === 'repairing' && current < total) {
    const name = String(p.fileName || '');
    setRepairStatus('Repairing ' + name.slice(name.lastIndexOf('/') + 1) + ' (' + (current + 1) + '/' + total + ')');
  }
}

function onRepairDone(event) {
  setRepairRunning(false);
  const done = parseDonePayload(event);
  const payload = eventPayload(event);
  if (done && done.ok) {
    setRepairStatus(repairReportText(payload[1] || {}));
  } else if (done && done.kind === KINDS.paused) {
    setRepairStatus('Paused. Verify and repair again to go on.');
  } else if (done && done.text !== '') {
    showRepairFailure(done);
  } else {
    setRepairStatus('');
  }
  refreshInfo();
}

async function onRepairClick() {
  if (repairRunning) {
    invoke(COMMANDS.pauseClientDownload).catch(() => {});
    return;
  }
  setRepairRunning(true);
  setRepairStatus('Reading the client archive\'s directory…');
  try {
    await invoke(COMMANDS.repairClient);
  } catch (err) {
    setRepairRunning(false);
    showRepairFailure(err);
  }
}

onInfo((info) => {
  clientInstalled = info.wow_installed === true;
  setRepairRunning(repairRunning);
});
$('settings-repair-btn').addEventListener('click', onRepairClick);
onEvent(EVENTS.clientRepairProgress, onRepairProgress);
onEvent(EVENTS.repairClientDone, onRepairDone);
