// Failures as the player reads them: the kind the launcher gives a failure chooses a plain
// sentence, told with the address or folder involved and what to do next. The text the launcher
// gave stays behind "Details" and in the log. Operator advice in a text (such as which file to add
// to the CDN) is never put in front of the player.

import { KINDS } from './names.js';
import { $ } from './dom.js';
import { failureOf } from './bridge.js';
import { openDialog, closeDialog } from './dialogs.js';
import { onInfo } from './info.js';
import { formatSize } from './progress.js';

// The game folder of the last report: the place a disk or permission failure is about.
let failureGameRoot = '';

// The last room check ({ needed_bytes, free_bytes }), whose two figures a too-little-space failure
// tells in its sentence.
let lastInstallSpace = {};

export function noteInstallSpace(space) {
  lastInstallSpace = space || {};
}

// " It needs 2.0 GB and 1.0 MB are free." when the last room check knows both figures.
function roomFigures() {
  const { needed_bytes: needed, free_bytes: free } = lastInstallSpace;
  if (needed == null || free == null) return '';
  return ' It needs ' + formatSize(Number(needed)) + ' and ' + formatSize(Number(free)) + ' are free.';
}

// What the player was doing, for the dialog's title and the "try again" of the next step.
const FAILURE_ACTIONS = {
  client: { title: 'The game could not be downloaded', retry: 'click the download button again: what is already downloaded is kept' },
  'client-start': { title: 'The game cannot be downloaded now', retry: 'start the download' },
  patches: { title: 'The game could not be updated', retry: 'click "Retry update". You can still play with "Launch Frostmarch" meanwhile' },
  'launcher-update': { title: 'The launcher could not be updated', retry: 'try again, or continue with this launcher' },
  launch: { title: 'The game could not be started', retry: 'click "Launch Frostmarch" again' },
  settings: { title: 'The game settings could not be changed', retry: 'open the settings again' },
  repair: { title: 'The game files could not be repaired', retry: 'click "Verify and repair" again' },
  cache: { title: 'The game\'s cache could not be cleared', retry: 'close the game if it is running and click "Clear game cache" again' },
  link: { title: 'The page could not be opened', retry: 'try again' },
  quit: { title: 'The launcher could not be ended', retry: 'click "Quit launcher" again' },
};

function hostOf(address) {
  try {
    return new URL(address).host;
  } catch {
    return '';
  }
}

// " (host)" of the download server a failure is about, or nothing when it names no address.
function serverNamed(place) {
  const host = hostOf(place);
  return host ? ' (' + host + ')' : '';
}

// The folder or file a disk failure is about: the place the launcher names, else the game folder.
function diskPlace(place) {
  return place || failureGameRoot;
}

const FAILURE_TEXTS = {
  [KINDS.transient]: (place) => ({
    sentence: 'The launcher cannot reach the game\'s download server' + serverNamed(place) + '.',
    where: place,
    step: 'Check your internet connection, then ',
    after: '. If it keeps failing, the server may be down for maintenance: try again later.',
  }),
  [KINDS.insecure]: (place) => ({
    sentence: 'The game\'s download server' + serverNamed(place) + ' asked for a connection that is not secure (not HTTPS), so the launcher did not download anything from it.',
    where: place,
    step: 'This is a fault in the server\'s setup, not on your computer: report it with the Bug report button. ',
    after: '',
    noRetry: true,
  }),
  [KINDS.untrusted]: (place) => ({
    sentence: 'The download server' + serverNamed(place) + ' showed a security certificate this computer does not trust, so the launcher did not connect.',
    where: place,
    step: 'Check that your computer\'s date and time are right and that no proxy or antivirus intercepts secure connections, then ',
    after: '. If it keeps happening, report it with the Bug report button.',
  }),
  [KINDS.notFound]: (place) => ({
    sentence: 'A file the launcher needs is missing on the game\'s download server.',
    where: place,
    step: 'This is a fault on the server\'s side: try again later, or report it with the Bug report button. ',
    after: '',
    noRetry: true,
  }),
  [KINDS.noPermission]: (place) => ({
    sentence: 'The launcher is not allowed to write in the game folder.',
    where: diskPlace(place),
    step: 'Move the launcher to a folder your user owns (for example in your home folder) or give your user write access to this folder, then ',
    after: '.',
  }),
  [KINDS.diskFull]: (place) => ({
    sentence: 'The game folder\'s drive is full.',
    where: diskPlace(place),
    step: 'Free some space on that drive, or move the launcher to a drive with more room, then ',
    after: '.',
  }),
  [KINDS.tooLittleSpace]: (place) => ({
    sentence: 'The game folder\'s drive does not have enough free space for the game.' + roomFigures(),
    where: diskPlace(place),
    step: 'Free some space on that drive, or move the launcher to a drive with more room, then ',
    after: '.',
  }),
  [KINDS.badSignature]: () => ({
    sentence: 'The new launcher could not be verified as coming from the server\'s team, so it was not installed.',
    where: '',
    step: 'Your launcher is unchanged: ',
    after: '. If it keeps happening, report it with the Bug report button.',
  }),
  [KINDS.serverFault]: (place) => ({
    sentence: 'The game\'s download server offers files this launcher cannot install as they are.',
    where: place,
    step: 'This is a fault in the server\'s files, not on your computer, so trying again will not help: report it with the Bug report button.',
    after: '',
    noRetry: true,
  }),
  [KINDS.damaged]: (place) => ({
    sentence: 'A downloaded file arrived damaged and was not used.',
    where: place,
    step: 'The damaged part is fetched again next time: ',
    after: '. If it keeps happening, report it with the Bug report button.',
  }),
};

// Kinds whose sentence depends on what the player was doing.
const ACTION_FAILURE_TEXTS = {
  link: {
    // The only call of a link that is refused as it stands: an address without http:// or https://.
    [KINDS.invalidCall]: () => ({
      sentence: 'The address behind this button is not a web address, so the launcher cannot open it.',
      where: '',
      step: 'The launcher\'s settings give it a wrong address: report it with the Bug report button. ',
      after: '',
      noRetry: true,
    }),
  },
};

// A failure of a kind the page has no sentence for (the launcher gives it as `failed`, or a kind
// newer than this page) is still told in the player's words: the launcher's text may name
// addresses, byte counts and checks no player can act on, so it stays behind "Details".
const BUSY_TEXTS = () => ({
  sentence: 'The launcher is already busy with the game files (a download, a repair or an update).',
  where: '',
  step: 'Wait until it is done, then ',
  after: '.',
});

const UNNAMED_TEXTS = (place) => ({
  sentence: 'Something went wrong that the launcher has no plain explanation for.',
  where: place,
  step: 'Try again: ',
  after: '. If it keeps happening, report it with the Bug report button and add the details below.',
});

function failureTexts(kind, action) {
  const forAction = ACTION_FAILURE_TEXTS[action] || {};
  if (kind === KINDS.busy) return BUSY_TEXTS;
  return forAction[kind] || FAILURE_TEXTS[kind] || UNNAMED_TEXTS;
}

// { kind, title, sentence, where, step, details } for a failure (a call's rejection or a parsed
// final event, see failureOf) met while doing `action`.
export function describeFailure(err, action) {
  const { text, kind, place } = failureOf(err);
  const { title, retry } = FAILURE_ACTIONS[action] || FAILURE_ACTIONS.link;
  const parts = failureTexts(kind, action)(place);
  const step = parts.noRetry ? parts.step.trim() : parts.step + retry + parts.after;
  return { kind, title, sentence: parts.sentence, where: parts.where, step, details: text };
}

function closeFailure() {
  closeDialog($('failure-modal-overlay'));
}

// Shows a failure in the failure dialog and keeps its text in the log.
export function showFailure(action, err) {
  console.error(action + ' failed:', failureOf(err).text);
  const failure = describeFailure(err, action);
  $('failure-title').textContent = failure.title;
  $('failure-sentence').textContent = failure.sentence;
  $('failure-where').textContent = failure.where;
  $('failure-step').textContent = failure.step;
  $('failure-raw').textContent = failure.details;
  $('failure-details').open = false;
  $('failure-details').classList.toggle('hidden', failure.details === '');
  openDialog($('failure-modal-overlay'), { onEscape: closeFailure });
  $('btn-failure-ok').focus();
  return failure;
}

$('btn-failure-ok').addEventListener('click', closeFailure);
onInfo((info) => { failureGameRoot = info.game_root == null ? '' : String(info.game_root); });
