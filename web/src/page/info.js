// The application info report: the info rows, the launcher and client version lines, and the
// areas that follow each report (they register with onInfo).

import { COMMANDS } from './names.js';
import { $ } from './dom.js';
import { invoke, errorText } from './bridge.js';

const BASE_CLIENT_VERSION = '3.3.5';

const infoListeners = [];

// Until the first report answers, the page cannot tell whether the client is there: the buttons
// that act on it wait, and say why beside them.
const CHECKING_GAME_FOLDER_TEXT = 'Checking the game folder…';
const WAITING_FOR_REPORT = ['btn-download-client', 'btn-launch-or-update'];
let firstReportPending = true;

// listener(info) runs after every successful refresh.
export function onInfo(listener) {
  infoListeners.push(listener);
}

function clientVersionLine(info) {
  const version = info.client_version == null ? '' : String(info.client_version).trim();
  let line;
  if (version !== '' && !/^\d+\.\d+\.\d+/.test(version)) {
    line = BASE_CLIENT_VERSION + '-' + version;
  } else {
    line = version || BASE_CLIENT_VERSION;
  }
  const latest = info.patch_latest_version == null ? '' : String(info.patch_latest_version).trim();
  if (info.patch_update_available === true && latest !== '') {
    line += ' (latest ' + latest + ')';
  }
  return line;
}

function fillInfoGrid(rows) {
  const grid = $('info-grid');
  grid.replaceChildren();
  for (const [term, value] of rows) {
    const dt = document.createElement('dt');
    dt.textContent = term;
    const dd = document.createElement('dd');
    dd.textContent = value;
    grid.append(dt, dd);
  }
}

// A config.json the launcher passed over, in plain words; nothing when it was taken or is absent.
function configFileErrorText(info) {
  const reason = info.config_file_error == null ? '' : String(info.config_file_error);
  if (reason === '') return '';
  return "The launcher's settings file is damaged: " + reason + '; the built-in server is used';
}

function renderInfo(info) {
  fillInfoGrid([
    ['Game folder', info.game_root == null ? '' : String(info.game_root)],
    ['WoW installed', info.wow_installed === true ? 'Yes' : 'No'],
  ]);
  $('config-file-error').textContent = configFileErrorText(info);
  $('launcher-version').textContent = 'Launcher v' + (info.launcher_version == null ? '' : String(info.launcher_version));

  const versionLine = $('client-version-line');
  if (info.wow_installed === true) {
    versionLine.textContent = clientVersionLine(info);
    versionLine.classList.remove('hidden');
  } else {
    versionLine.textContent = '';
    versionLine.classList.add('hidden');
  }
}

function showCheckingGameFolder(checking) {
  WAITING_FOR_REPORT.forEach((id) => { $(id).disabled = checking; });
  const versionLine = $('client-version-line');
  versionLine.textContent = checking ? CHECKING_GAME_FOLDER_TEXT : '';
  versionLine.classList.toggle('hidden', !checking);
  fillInfoGrid(checking ? [['WoW installed', CHECKING_GAME_FOLDER_TEXT]] : []);
}

// Back to the markup state, which the first report (or its failure) then changes.
function endFirstCheck() {
  if (!firstReportPending) return;
  firstReportPending = false;
  showCheckingGameFolder(false);
}

export async function refreshInfo() {
  let info;
  try {
    info = await invoke(COMMANDS.getAppInfo);
  } catch (err) {
    endFirstCheck();
    fillInfoGrid([['Error', errorText(err)]]);
    $('info-error').textContent = errorText(err);
    return;
  }
  endFirstCheck();
  $('info-error').textContent = '';
  info = info || {};
  renderInfo(info);
  infoListeners.forEach((listener) => listener(info));
}

showCheckingGameFolder(true);
