// The application info report: the info rows, the launcher and client version lines, and the
// areas that follow each report (they register with onInfo).

/* global COMMANDS, $, invoke, errorText */
/* exported onInfo, refreshInfo */

const BASE_CLIENT_VERSION = '3.3.5';

const _infoListeners = [];

// listener(info) runs after every successful refresh.
function onInfo(listener) {
  _infoListeners.push(listener);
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

function renderInfo(info) {
  fillInfoGrid([
    ['Game folder', info.game_root == null ? '' : String(info.game_root)],
    ['WoW installed', info.wow_installed === true ? 'Yes' : 'No'],
  ]);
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

async function refreshInfo() {
  let info;
  try {
    info = await invoke(COMMANDS.getAppInfo);
  } catch (err) {
    fillInfoGrid([['Error', errorText(err)]]);
    return;
  }
  info = info || {};
  renderInfo(info);
  _infoListeners.forEach((listener) => listener(info));
}
