// "Verify and repair" in the settings dialog: checks every file of the installed client against
// the client archive on the CDN and fetches only what is missing or damaged. The same button
// pauses a running repair; the next repair goes on from what is already in place. While it runs,
// the launch row shows it as it shows a download (bar, sizes, speed, time left) and the game
// cannot be started or updated: a file may be half-replaced.

import { COMMANDS, EVENTS, KINDS } from './names.js';
import { $ } from './dom.js';
import { invoke, onEvent, eventPayload, parseDonePayload, failureOf } from './bridge.js';
import { describeFailure, showFailure } from './failures.js';
import { refreshInfo } from './info.js';
import {
  makeProgressDisplay, showDisplay, resetDisplay, noteTransferredBytes, forgetTransfer, setFigures,
} from './progress.js';
import {
  JOBS, startJob, endJob, isRunning, filesBusy, isGameInstalled, onMainActionChange,
} from './main-action.js';

const repairDisplay = makeProgressDisplay({
  section: 'repair-row', text: 'repair-progress-text', bar: 'repair-progress-bar',
  speed: 'repair-progress-speed', figures: 'repair-progress-figures', ariaHidden: true,
});

// What the launch row shows of a repair that is over (its outcome), until another job starts.
let repairOutcomeShown = false;

function setRepairStatus(text) {
  $('settings-repair-status').textContent = text;
}

function renderRepairButton() {
  const running = isRunning(JOBS.repair);
  const button = $('settings-repair-btn');
  button.textContent = running ? 'Pause repair' : 'Verify and repair';
  button.disabled = !running && (!isGameInstalled() || filesBusy() || isRunning(JOBS.launchStarting));
}

function showRepairProgress(percent, text) {
  repairOutcomeShown = false;
  showDisplay(repairDisplay, percent, text);
}

function hideRepairProgress() {
  repairOutcomeShown = false;
  resetDisplay(repairDisplay);
  forgetTransfer(repairDisplay);
}

// The repair is over: the row keeps its last words, without a speed, until another job starts.
function showRepairOutcome(percent, text) {
  forgetTransfer(repairDisplay);
  repairDisplay.speed = '';
  setFigures(repairDisplay, '');
  showDisplay(repairDisplay, percent, text);
  repairOutcomeShown = true;
}

// A failed repair in the player's words with what to do next, told once: in the settings dialog
// when it is open, else in the failure dialog. The launcher's own text goes to the log and Details.
function tellRepairFailure(err) {
  hideRepairProgress();
  if (!$('settings-modal-overlay').classList.contains('visible')) {
    setRepairStatus('');
    showFailure('repair', err);
    return;
  }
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
  if (!isRunning(JOBS.repair) || !p || typeof p !== 'object') return;
  const current = Number(p.currentEntry) || 0;
  const total = Number(p.totalEntries) || 0;
  if (p.phase === 'checking') {
    const text = 'Checking files… (' + current + '/' + total + ')';
    setRepairStatus(text);
    showRepairProgress(total > 0 ? (current / total) * 100 : 0, text);
  } else if (p.phase === 'repairing' && current < total) {
    const name = String(p.fileName || '');
    const text = 'Repairing ' + name.slice(name.lastIndexOf('/') + 1) + ' (' + (current + 1) + '/' + total + ')';
    setRepairStatus(text);
    const bytes = Number(p.bytesDownloaded) || 0;
    const totalBytes = Number(p.totalBytes) || 0;
    noteTransferredBytes(repairDisplay, bytes, totalBytes);
    if (totalBytes > 0) {
      const percent = Math.min(99, (bytes / totalBytes) * 100);
      showRepairProgress(percent, text + ' ' + Math.round(percent) + '%');
    } else {
      showRepairProgress((current / total) * 100, text);
    }
  }
}

function onRepairDone(event) {
  endJob(JOBS.repair);
  const done = parseDonePayload(event);
  const payload = eventPayload(event);
  if (done && done.ok) {
    const report = repairReportText(payload[1] || {});
    setRepairStatus(report);
    showRepairOutcome(100, report);
  } else if (done && done.kind === KINDS.paused) {
    setRepairStatus('Paused. Verify and repair again to go on.');
    showRepairOutcome(repairDisplay.percent, 'Repair paused. Verify and repair again to go on.');
  } else if (done && done.text !== '') {
    tellRepairFailure(done);
  } else {
    setRepairStatus('');
    hideRepairProgress();
  }
  refreshInfo();
}

async function onRepairClick() {
  if (isRunning(JOBS.repair)) {
    invoke(COMMANDS.pauseClientDownload).catch(() => {});
    return;
  }
  if (filesBusy() || isRunning(JOBS.launchStarting)) return;
  startJob(JOBS.repair);
  const text = 'Reading the client archive\'s directory…';
  setRepairStatus(text);
  showRepairProgress(0, text);
  try {
    await invoke(COMMANDS.repairClient);
  } catch (err) {
    endJob(JOBS.repair);
    tellRepairFailure(err);
  }
}

// Another job starting ends what the row said of the last repair.
function onJobsChanged() {
  renderRepairButton();
  if (repairOutcomeShown && filesBusy()) hideRepairProgress();
}

onMainActionChange(onJobsChanged);
$('settings-repair-btn').addEventListener('click', onRepairClick);
onEvent(EVENTS.clientRepairProgress, onRepairProgress);
onEvent(EVENTS.repairClientDone, onRepairDone);
