// The main action's one state: which of the launcher's jobs runs now (the client download, its
// unpacking, a repair, a patch run, the launcher's own update, the game starting), whether the
// game is installed, and the warnings each job left. The launch button, the line that says why it
// takes no clicks and the buttons that start a job follow from this state alone, so that no job
// runs beside one it would spoil, and a warning goes when its job starts again.

import { $ } from './dom.js';

export const JOBS = Object.freeze({
  download: 'download',
  unpacking: 'unpacking',
  repair: 'repair',
  patching: 'patching',
  launcherUpdate: 'launcher-update',
  launchStarting: 'launch-starting',
});

// Why the launch button takes no clicks: the first running job of this list decides.
const BLOCKED_BY_JOB = [
  [JOBS.launcherUpdate, 'You can play once the launcher is updated.'],
  [JOBS.download, 'You can play once the game is downloaded and installed.'],
  [JOBS.unpacking, 'You can play once the game is downloaded and installed.'],
  [JOBS.repair, 'You can play once the game files are repaired.'],
  [JOBS.patching, 'You can play once the update is done.'],
];

const NOT_INSTALLED_REASON = 'The game is not installed yet. Install it above to play.';
// Said under the button when it updates the game rather than starting it.
const UPDATE_DUE_NOTE = 'The game needs an update before you can play: "Update game" installs it.';

const running = new Set();
// null until the first report says.
let gameInstalled = null;
// Whether the launch button updates the game first.
let updateDue = false;
// One warning per job at most: { element, kind, text }.
const warnings = new Map();
const listeners = [];

export function isRunning(job) {
  return running.has(job);
}

// A job that changes the game files or the launcher: none may start while one runs.
export function filesBusy() {
  return [JOBS.download, JOBS.unpacking, JOBS.repair, JOBS.patching, JOBS.launcherUpdate].some(isRunning);
}

export function isGameInstalled() {
  return gameInstalled === true;
}

// Why the launch button takes no clicks now, or ''.
export function launchBlockedReason() {
  const blocking = BLOCKED_BY_JOB.find(([job]) => running.has(job));
  if (blocking) return blocking[1];
  return gameInstalled === false ? NOT_INSTALLED_REASON : '';
}

// The line under the launch button: why it takes no clicks, else what it does before the game starts.
function launchNote() {
  return launchBlockedReason() || (updateDue ? UPDATE_DUE_NOTE : '');
}

// listener() runs after every change of the state, and once at once.
export function onMainActionChange(listener) {
  listeners.push(listener);
  listener();
}

function changed() {
  renderLaunchBlocked();
  listeners.forEach((listener) => listener());
}

function renderLaunchBlocked() {
  const reason = launchBlockedReason();
  const launchBtn = $('btn-launch-or-update');
  launchBtn.disabled = reason !== '';
  $('launch-blocked-reason').textContent = launchNote();
  if (reason) launchBtn.title = reason;
  else launchBtn.removeAttribute('title');
  $('btn-retry-update').disabled = reason !== '';
}

// A job starting takes the warnings of its last run with it: they told of a state that is over.
export function startJob(job) {
  clearWarning(job);
  running.add(job);
  changed();
}

export function endJob(job) {
  if (!running.delete(job)) return;
  changed();
}

// Each report of the game folder renders the state anew: the first one ends the wait that kept
// the buttons disabled.
export function setGameInstalled(installed) {
  gameInstalled = installed;
  changed();
}

export function setUpdateDue(due) {
  if (updateDue === due) return;
  updateDue = due;
  changed();
}

// Tells a job's failure as its warning in `element`, once: the same kind already told for this
// job, wherever it is, is not told a second time; another kind takes the old warning's place.
export function warn(job, element, { kind, text }) {
  const told = warnings.get(job);
  if (told && told.kind === kind && told.element !== element) return;
  clearWarning(job);
  element.textContent = text;
  warnings.set(job, { element, kind, text });
}

export function clearWarning(job) {
  const told = warnings.get(job);
  if (!told) return;
  warnings.delete(job);
  if (told.element.textContent === told.text) told.element.textContent = '';
}

// Whether `element` shows a warning of the job now.
export function showsWarning(job, element) {
  const told = warnings.get(job);
  return Boolean(told && told.element === element);
}
