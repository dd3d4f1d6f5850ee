// Failures as the player reads them: the kind the launcher gives a failure chooses a plain
// sentence, told with the address or folder involved and what to do next. The text the launcher
// gave stays behind "Details" and in the log. Operator advice in a text (such as which file to add
// to the CDN) is never put in front of the player.

import { KINDS } from './names.js';
import { $ } from './dom.js';
import { failureOf } from './bridge.js';
import { openDialog, closeDialog } from './dialogs.js';
import { onInfo } from './info.js';

// The game folder of the last report: the place a disk or permission failure is about.
let failureGameRoot = '';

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

function addressIn(text) {
  const match = /https?:\/\/[^\s)]+/.exec(text);
  return match ? match[0].replace(/[.,;:]$/, '') : '';
}

function hostOf(address) {
  try {
    return new URL(address).host;
  } catch {
    return '';
  }
}

// A file of the archive (named with "/") inside a folder, written with the folder's own separator:
// C:\Games\Frostmarch\Data\common.MPQ on Windows.
function pathInFolder(folder, name) {
  const windows = folder.includes('\\') && !folder.includes('/');
  const separator = windows ? '\\' : '/';
  return folder.replace(/[\\/]+$/, '') + separator + (windows ? name.replace(/\//g, separator) : name);
}

// The folder or file a disk failure is about: a path the text names, else the game folder (and
// the file being unpacked, when the text says which). Only the place is read from the text; what
// the failure is comes from its kind.
function placeIn(text) {
  const named = /free space for the game in (.+?): it needs/.exec(text);
  if (named) return named[1];
  const unpacking = /\(unpacking ([^)]+)\)/.exec(text);
  if (failureGameRoot && unpacking) return pathInFolder(failureGameRoot, unpacking[1]);
  return failureGameRoot;
}

const FAILURE_TEXTS = {
  [KINDS.transient]: (text) => {
    const host = hostOf(addressIn(text));
    return {
      sentence: 'The launcher cannot reach the game\'s download server' + (host ? ' (' + host + ')' : '') + '.',
      where: addressIn(text),
      step: 'Check your internet connection, then ',
      after: '. If it keeps failing, the server may be down for maintenance: try again later.',
    };
  },
  [KINDS.insecure]: (text) => ({
    sentence: 'The game\'s download server' + (hostOf(addressIn(text)) ? ' (' + hostOf(addressIn(text)) + ')' : '')
      + ' asked for a connection that is not secure (not HTTPS), so the launcher did not download anything from it.',
    where: addressIn(text),
    step: 'This is a fault in the server\'s setup, not on your computer: report it with the Bug report button. ',
    after: '',
    noRetry: true,
  }),
  [KINDS.untrusted]: (text) => ({
    sentence: 'The download server' + (hostOf(addressIn(text)) ? ' (' + hostOf(addressIn(text)) + ')' : '')
      + ' showed a security certificate this computer does not trust, so the launcher did not connect.',
    where: addressIn(text),
    step: 'Check that your computer\'s date and time are right and that no proxy or antivirus intercepts secure connections, then ',
    after: '. If it keeps happening, report it with the Bug report button.',
  }),
  [KINDS.notFound]: (text) => ({
    sentence: 'A file the launcher needs is missing on the game\'s download server.',
    where: addressIn(text),
    step: 'This is a fault on the server\'s side: try again later, or report it with the Bug report button. ',
    after: '',
    noRetry: true,
  }),
  [KINDS.noPermission]: (text) => ({
    sentence: 'The launcher is not allowed to write in the game folder.',
    where: placeIn(text),
    step: 'Move the launcher to a folder your user owns (for example in your home folder) or give your user write access to this folder, then ',
    after: '.',
  }),
  [KINDS.diskFull]: (text) => ({
    sentence: 'The game folder\'s drive is full.',
    where: placeIn(text),
    step: 'Free some space on that drive, or move the launcher to a drive with more room, then ',
    after: '.',
  }),
  [KINDS.tooLittleSpace]: (text) => ({
    sentence: 'The game folder\'s drive does not have enough free space for the game.',
    where: placeIn(text),
    step: 'Free some space on that drive, or move the launcher to a drive with more room, then ',
    after: '.',
  }),
  [KINDS.badSignature]: () => ({
    sentence: 'The new launcher could not be verified as coming from the server\'s team, so it was not installed.',
    where: '',
    step: 'Your launcher is unchanged: ',
    after: '. If it keeps happening, report it with the Bug report button.',
  }),
  [KINDS.serverFault]: (text) => ({
    sentence: 'The game\'s download server offers files this launcher cannot install as they are.',
    where: addressIn(text),
    step: 'This is a fault in the server\'s files, not on your computer, so trying again will not help: report it with the Bug report button.',
    after: '',
    noRetry: true,
  }),
  [KINDS.damaged]: (text) => ({
    sentence: 'A downloaded file arrived damaged and was not used.',
    where: addressIn(text),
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

const UNNAMED_TEXTS = (text) => ({
  sentence: 'Something went wrong that the launcher has no plain explanation for.',
  where: addressIn(text),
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
  const { text, kind } = failureOf(err);
  const { title, retry } = FAILURE_ACTIONS[action] || FAILURE_ACTIONS.link;
  const parts = failureTexts(kind, action)(text);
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
