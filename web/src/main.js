// Minimal page: exercises the bridge until the full interface replaces it.
const bridge = window.frostmarch || {};
const ipc = window.__frostmarch_ipc || {};
const invoke = bridge.invoke || ipc.invoke;
const listen = (bridge.event && bridge.event.listen) || ipc.listen;

function show(el) { el.classList.add('visible'); el.setAttribute('aria-hidden', 'false'); }

function renderInfo(info) {
  const grid = document.getElementById('info-grid');
  grid.textContent = '';
  for (const [term, value] of [['Game folder', info.game_root], ['WoW installed', info.wow_installed ? 'Yes' : 'No']]) {
    const dt = document.createElement('dt'); dt.textContent = term;
    const dd = document.createElement('dd'); dd.textContent = String(value);
    grid.append(dt, dd);
  }
  document.getElementById('launcher-version').textContent = 'Launcher v' + info.launcher_version;
}

function showError(err) {
  const grid = document.getElementById('info-grid');
  grid.textContent = '';
  const dt = document.createElement('dt'); dt.textContent = 'Error';
  const dd = document.createElement('dd'); dd.textContent = String(err);
  grid.append(dt, dd);
}

if (listen) {
  listen('client-download-progress', (e) => {
    document.getElementById('progress-text').textContent = `${e.payload.bytesDownloaded} / ${e.payload.totalBytes}`;
  }).catch(() => {});
}

Promise.allSettled([
  invoke('check_launcher_update', {}),
  invoke('get_app_info', {}).then(renderInfo, showError),
  invoke('get_news', {}).then((md) => { document.getElementById('news').textContent = md; }, () => {}),
  invoke('is_launcher_dev', {}),
]).then(() => {
  const loading = document.getElementById('loading-overlay');
  loading.classList.remove('visible');
  loading.classList.add('hidden');
  loading.setAttribute('aria-hidden', 'true');
  document.querySelectorAll('.main-content').forEach(show);
});

document.getElementById('btn-download-client').addEventListener('click', () => {
  invoke('download_full_client', {}).catch((e) => alert(String(e)));
});
document.getElementById('btn-launch-or-update').addEventListener('click', () => {
  invoke('launch_wow', {}).catch((e) => alert(String(e)));
});
