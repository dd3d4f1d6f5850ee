'use strict';
// Frostmarch Launcher page script. Runs once at load, after every element exists.
// All file, network and process work happens on the native side: the page only calls
// commands through the bridge and listens to the events of the two long operations.

// ---------------------------------------------------------------------------
// Bridge
// ---------------------------------------------------------------------------

const BUILTIN_WEBSITE_URL = 'https://frostmarch.example/';
const BUILTIN_BUG_REPORT_URL = BUILTIN_WEBSITE_URL + 'bug_tracker';

const _shellApi = window.frostmarch || {};
const _ipcApi = window.__frostmarch_ipc || {};

const invoke = typeof _shellApi.invoke === 'function'
  ? _shellApi.invoke.bind(_shellApi)
  : typeof _ipcApi.invoke === 'function'
    ? _ipcApi.invoke.bind(_ipcApi)
    : () => Promise.reject('The launcher bridge is not available.');

const listen = _shellApi.event && typeof _shellApi.event.listen === 'function'
  ? _shellApi.event.listen.bind(_shellApi.event)
  : typeof _ipcApi.listen === 'function'
    ? _ipcApi.listen.bind(_ipcApi)
    : null;

// Registration never delays start-up and a failed one is ignored.
function onEvent(name, handler) {
  if (!listen) return;
  try {
    Promise.resolve(listen(name, handler)).catch(() => {});
  } catch (_) {
    // ignored: the page works without this event
  }
}

function eventPayload(event) {
  if (event && typeof event === 'object' && 'payload' in event) return event.payload;
  return event;
}

function errorText(err) {
  return String(err);
}

function reportError(context, err) {
  console.error(context, err);
  window.alert(errorText(err));
}

function $(id) {
  return document.getElementById(id);
}

function setShown(el, shown) {
  el.classList.toggle('visible', shown);
  el.setAttribute('aria-hidden', shown ? 'false' : 'true');
}

function escapeHtml(text) {
  const holder = document.createElement('div');
  holder.appendChild(document.createTextNode(String(text)));
  return holder.innerHTML;
}

// ---------------------------------------------------------------------------
// Page state
// ---------------------------------------------------------------------------

let _launcherUpdateResult = null;
let _launchActionMode = null;
let _websiteUrl = BUILTIN_WEBSITE_URL;
let _bugReportUrl = BUILTIN_BUG_REPORT_URL;
let _clientDownloadInProgress = false;

// ---------------------------------------------------------------------------
// Info rows, version lines and buttons
// ---------------------------------------------------------------------------

const BASE_CLIENT_VERSION = '3.3.5';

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

function applyInfoToControls(info) {
  const installed = info.wow_installed === true;
  $('client-download-panel').classList.toggle('hidden', installed);

  const downloadBtn = $('btn-download-client');
  downloadBtn.disabled = installed;
  const partial = info.partial_client_download || {};
  const hasPartial = partial.has_partial_client_download === true;
  downloadBtn.textContent = hasPartial ? 'Resume download' : 'Download client';
  downloadBtn.classList.toggle('resume', hasPartial);
  downloadBtn.removeAttribute('title');

  const launchBtn = $('btn-launch-or-update');
  if (info.patch_update_available === true) {
    _launchActionMode = 'update';
    launchBtn.textContent = 'Update game';
  } else {
    _launchActionMode = 'launch';
    launchBtn.textContent = 'Launch Frostmarch';
  }
  launchBtn.disabled = !installed;

  _websiteUrl = info.website_url ? String(info.website_url) : BUILTIN_WEBSITE_URL;
  _bugReportUrl = info.bug_report_url ? String(info.bug_report_url) : BUILTIN_BUG_REPORT_URL;
}

async function refreshInfo() {
  let info;
  try {
    info = await invoke('get_app_info');
  } catch (err) {
    fillInfoGrid([['Error', errorText(err)]]);
    return;
  }
  info = info || {};
  renderInfo(info);
  applyInfoToControls(info);
}

// ---------------------------------------------------------------------------
// Progress displays: every event updates the state, the DOM follows once per frame
// ---------------------------------------------------------------------------

function makeProgressDisplay(ids) {
  return {
    ids,
    shown: false,
    percent: 0,
    text: '',
    speed: '',
    rendered: null,
  };
}

const _clientDisplay = makeProgressDisplay({
  section: 'progress-section', text: 'progress-text', bar: 'progress-bar', speed: 'progress-speed',
});
const _patchDisplay = makeProgressDisplay({
  section: 'patch-download-row', text: 'patch-progress-text', bar: 'patch-progress-bar',
  speed: 'patch-progress-speed', ariaHidden: true,
});

let _progressFrameRequested = false;

function renderProgressDisplay(display) {
  const last = display.rendered || {};
  const { ids } = display;
  if (last.shown !== display.shown) {
    $(ids.section).classList.toggle('visible', display.shown);
    if (ids.ariaHidden) $(ids.section).setAttribute('aria-hidden', display.shown ? 'false' : 'true');
  }
  if (last.percent !== display.percent) $(ids.bar).style.width = display.percent + '%';
  if (last.text !== display.text) $(ids.text).textContent = display.text;
  if (last.speed !== display.speed) $(ids.speed).textContent = display.speed;
  display.rendered = {
    shown: display.shown, percent: display.percent, text: display.text, speed: display.speed,
  };
}

function scheduleProgressRender() {
  if (_progressFrameRequested) return;
  _progressFrameRequested = true;
  requestAnimationFrame(() => {
    _progressFrameRequested = false;
    renderProgressDisplay(_clientDisplay);
    renderProgressDisplay(_patchDisplay);
  });
}

function showDisplay(display, percent, text) {
  display.shown = true;
  display.percent = Math.min(100, Math.max(0, Number(percent) || 0));
  if (text) {
    display.text = text;
  } else {
    display.text = percent >= 100 ? 'Done.' : '';
  }
  scheduleProgressRender();
}

function resetDisplay(display) {
  display.shown = false;
  display.percent = 0;
  display.text = '';
  display.speed = '';
  scheduleProgressRender();
}

// Last progress events and speed snapshots of both displays.
let _lastClientProgress = null;
let _clientSpeedSnapshot = null;
let _lastPatchProgress = null;
let _patchSpeedSnapshot = null;

function clearClientProgress() {
  _lastClientProgress = null;
  _clientSpeedSnapshot = null;
}

function clearPatchProgress() {
  _lastPatchProgress = null;
  _patchSpeedSnapshot = null;
}

function setProgress(percent, text) {
  showDisplay(_clientDisplay, percent, text);
}

function hideProgress() {
  resetDisplay(_clientDisplay);
  clearClientProgress();
}

function setPatchProgress(percent, text) {
  showDisplay(_patchDisplay, percent, text);
}

function hidePatchProgress() {
  resetDisplay(_patchDisplay);
  clearPatchProgress();
}

function formatSpeed(bytesPerSecond) {
  if (bytesPerSecond >= 1048576) return (bytesPerSecond / 1048576).toFixed(1) + ' MB/s';
  if (bytesPerSecond >= 1024) return (bytesPerSecond / 1024).toFixed(1) + ' KB/s';
  return Math.round(bytesPerSecond) + ' B/s';
}

// Returns the new snapshot; the first sample after a (re)start only takes the snapshot.
function sampleSpeed(display, snapshot, bytesNow, now) {
  if (snapshot && now - snapshot.time > 0) {
    // A transfer that starts over from zero must not show a negative rate.
    const rate = Math.max(0, bytesNow - snapshot.bytes) / ((now - snapshot.time) / 1000);
    display.speed = formatSpeed(rate);
    scheduleProgressRender();
  }
  return { bytes: bytesNow, time: now };
}

function speedTick() {
  const now = Date.now();
  if (_patchDisplay.shown && _lastPatchProgress) {
    _patchSpeedSnapshot = sampleSpeed(_patchDisplay, _patchSpeedSnapshot, _lastPatchProgress.cumulativeBytes, now);
  } else if (_clientDisplay.shown && _lastClientProgress) {
    _clientSpeedSnapshot = sampleSpeed(_clientDisplay, _clientSpeedSnapshot, _lastClientProgress.bytes, now);
  }
}

// ---------------------------------------------------------------------------
// Client download
// ---------------------------------------------------------------------------

const CONNECTION_LOST_TEXT = 'Connection lost. Click the button again to resume.';

function isConnectionError(text) {
  return ['Connection lost', 'request or response body error', 'error sending request']
    .some((needle) => text.includes(needle));
}

function showConnectionLost() {
  setProgress(0, CONNECTION_LOST_TEXT);
}

function startClientDownload() {
  clearClientProgress();
  clearPatchProgress();
  _clientDownloadInProgress = true;
  setProgress(0, 'Downloading client...');
  const downloadBtn = $('btn-download-client');
  downloadBtn.textContent = 'Pause download';
  downloadBtn.classList.remove('resume');
  downloadBtn.disabled = false;
  $('btn-launch-or-update').disabled = true;

  invoke('download_full_client').catch((err) => {
    _clientDownloadInProgress = false;
    downloadBtn.disabled = false;
    refreshInfo();
    const text = errorText(err);
    if (isConnectionError(text)) {
      showConnectionLost();
    } else {
      hideProgress();
      window.alert(text);
    }
  });
}

function onDownloadClientClick() {
  if (_clientDownloadInProgress) {
    invoke('pause_client_download').catch(() => {});
    return;
  }
  startClientDownload();
}

function onClientDownloadProgress(event) {
  const p = eventPayload(event);
  if (!p || typeof p !== 'object') return;
  clearPatchProgress();
  const bytes = Number(p.bytesDownloaded) || 0;
  const total = Number(p.totalBytes) || 0;
  _lastClientProgress = { bytes, total, time: Date.now() };
  if (total > 0) {
    const percent = Math.min(99, (bytes / total) * 100);
    setProgress(percent, 'Downloading client... ' + Math.round(percent) + '%');
  } else {
    setProgress(0, 'Downloading client...');
  }
}

function onClientExtractProgress(event) {
  const p = eventPayload(event);
  if (!p || p.phase !== 'unpacking') return;
  clearClientProgress();
  const downloadBtn = $('btn-download-client');
  downloadBtn.disabled = true;
  downloadBtn.textContent = 'Unpacking...';
  const current = Number(p.currentEntry) || 0;
  const total = Number(p.totalEntries) || 0;
  if (total > 0) {
    const percent = Math.min(100, Math.round((current / total) * 100));
    setProgress(percent, 'Unpacking game files... (' + current + '/' + total + ')');
  } else {
    setProgress(0, 'Unpacking game files...');
  }
}

// A final event's payload: [ok, errorText] or { ok, errMsg }; null when unusable.
function parseDonePayload(event) {
  const p = eventPayload(event);
  if (Array.isArray(p) && typeof p[0] === 'boolean') return { ok: p[0], error: p[1] };
  if (p && typeof p === 'object' && typeof p.ok === 'boolean') return { ok: p.ok, error: p.errMsg };
  return null;
}

function hasErrorText(error) {
  return error !== null && error !== undefined && String(error) !== '';
}

function onDownloadFullClientDone(event) {
  _clientDownloadInProgress = false;
  $('btn-download-client').disabled = false;
  const done = parseDonePayload(event);
  if (!done) {
    hideProgress();
    refreshInfo();
    return;
  }
  if (done.ok) {
    setProgress(100, 'Installation complete.');
    setTimeout(hideProgress, 800);
    refreshInfo();
    return;
  }
  refreshInfo();
  const text = hasErrorText(done.error) ? String(done.error) : '';
  if (text !== '' && text !== 'Paused by user') {
    if (isConnectionError(text)) {
      showConnectionLost();
    } else {
      hideProgress();
      window.alert(text);
    }
  } else {
    hideProgress();
  }
}

// ---------------------------------------------------------------------------
// Patches
// ---------------------------------------------------------------------------

function patchProgressToPercent(fileIndex, fileCount, bytesDownloaded, totalBytes) {
  if (fileCount === 0) return 100;
  let percent = (fileIndex / fileCount) * 100;
  if (totalBytes > 0) percent += ((bytesDownloaded / totalBytes) * 100) / fileCount;
  return Math.min(99, percent);
}

function onPatchProgress(event) {
  const p = eventPayload(event);
  if (!p || typeof p !== 'object') return;
  const fileCount = Number(p.fileCount) || 0;
  if (fileCount === 0) return;
  const fileIndex = Number(p.fileIndex) || 0;
  const bytesDownloaded = Number(p.bytesDownloaded) || 0;
  const totalBytes = Number(p.totalBytes) || 0;
  const fileName = p.fileName == null ? '' : String(p.fileName);
  _lastPatchProgress = {
    cumulativeBytes: Number(p.cumulativeBytes) || 0,
    fileIndex, fileCount, bytesDownloaded, totalBytes, fileName,
  };
  const percent = patchProgressToPercent(fileIndex, fileCount, bytesDownloaded, totalBytes);
  const name = fileName.slice(fileName.lastIndexOf('/') + 1) || 'file';
  let text = 'Downloading ' + name + ' (' + (fileIndex + 1) + '/' + fileCount + ')';
  if (totalBytes > 0) text += ' ' + Math.round(percent) + '%';
  setPatchProgress(percent, text);
}

function onPatchInstallDone(event) {
  $('btn-launch-or-update').disabled = false;
  const done = parseDonePayload(event);
  if (!done) {
    hidePatchProgress();
    return;
  }
  if (done.ok) {
    setPatchProgress(100, 'Update complete.');
    setTimeout(hidePatchProgress, 800);
    refreshInfo();
    return;
  }
  hidePatchProgress();
  if (hasErrorText(done.error)) window.alert(String(done.error));
}

function onLaunchOrUpdateClick() {
  const launchBtn = $('btn-launch-or-update');
  if (_launchActionMode === 'update') {
    setPatchProgress(0, 'Checking for updates...');
    launchBtn.disabled = true;
    invoke('install_patches').catch((err) => {
      hidePatchProgress();
      launchBtn.disabled = false;
      reportError('install_patches failed:', err);
    });
    return;
  }
  invoke('launch_wow').catch((err) => window.alert(errorText(err)));
}

// ---------------------------------------------------------------------------
// Corner buttons
// ---------------------------------------------------------------------------

function openInBrowser(url) {
  invoke('open_browser_url', { url }).catch((err) => reportError('open_browser_url failed:', err));
}

// ---------------------------------------------------------------------------
// Launcher update dialog
// ---------------------------------------------------------------------------

async function checkLauncherUpdate() {
  try {
    _launcherUpdateResult = await invoke('check_launcher_update');
  } catch (err) {
    console.error('check_launcher_update failed:', err);
    _launcherUpdateResult = null;
  }
  return _launcherUpdateResult;
}

function showUpdateModal(remoteVersion, isDev) {
  $('update-modal-title').textContent = 'Launcher update available' + (remoteVersion ? ' (v' + remoteVersion + ')' : '');
  $('update-modal-version').textContent = '';
  $('btn-skip-update').classList.toggle('hidden', !isDev);
  setShown($('update-modal-overlay'), true);
}

function hideUpdateModal() {
  setShown($('update-modal-overlay'), false);
}

function setUpdating(updating) {
  $('btn-download-restart').disabled = updating;
  document.querySelector('.update-modal').classList.toggle('updating', updating);
  $('update-modal-loading').classList.toggle('visible', updating);
}

function onLauncherUpdateFailed(err) {
  setUpdating(false);
  const stored = _launcherUpdateResult && _launcherUpdateResult.remote_version;
  $('update-modal-version').textContent = 'v' + (stored ? String(stored) : '');
  reportError('Launcher update failed:', err);
}

async function onDownloadAndRestart() {
  let result = _launcherUpdateResult;
  if (!result) {
    try {
      result = await invoke('check_launcher_update');
      _launcherUpdateResult = result;
    } catch (err) {
      onLauncherUpdateFailed(err);
      return;
    }
  }
  if (!result || result.available !== true) {
    window.alert('No update available.');
    return;
  }
  setUpdating(true);
  $('update-modal-loading-text').textContent = 'Updating launcher…';
  try {
    await invoke('perform_launcher_update');
    $('update-modal-loading-text').textContent = 'Restarting…';
  } catch (err) {
    onLauncherUpdateFailed(err);
  }
}

function onSkipUpdate() {
  hideUpdateModal();
  showMainContent();
}

// ---------------------------------------------------------------------------
// News
// ---------------------------------------------------------------------------

const NEWS_IMAGE = 'src/images/news/news1.png';
const NEW_BADGE_WINDOW_MS = 14 * 24 * 60 * 60 * 1000;

// What the news dialog shows: null, { plain: text } or { items: sortedList }.
let _newsSource = null;

function memberText(item, key) {
  const value = item[key];
  return value == null ? '' : String(value).trim();
}

function newsTitle(item) {
  return memberText(item, 'title') || 'News';
}

function newsTime(item) {
  if (item.date == null) return 0;
  return Date.parse(String(item.date).trim());
}

function sortNewsItemsNewestFirst(items) {
  return items.slice().sort((a, b) => {
    const ta = newsTime(a);
    const tb = newsTime(b);
    if (Number.isNaN(ta) || Number.isNaN(tb)) return 0;
    return tb - ta;
  });
}

function isNewsItemNew(date) {
  const text = date == null ? '' : String(date).trim();
  if (text === '') return false;
  const time = Date.parse(text);
  if (Number.isNaN(time)) return false;
  return Date.now() - time <= NEW_BADGE_WINDOW_MS;
}

function newsCardHtml(attributes, title, date, isNew) {
  return '<div class="news-card" ' + attributes + ' role="button" tabindex="0">'
    + '<img class="news-card-img" src="' + NEWS_IMAGE + '" alt="">'
    + (isNew ? '<span class="news-card-badge">New</span>' : '')
    + '<div class="news-card-title">' + escapeHtml(title) + '</div>'
    + '<div class="news-card-date">' + escapeHtml(date) + '</div>'
    + '</div>';
}

function renderPlainNews(grid, text) {
  _newsSource = { plain: text };
  grid.innerHTML = newsCardHtml('data-plain="1"', 'News', '', false);
}

function renderNewsContent(raw) {
  _newsSource = null;
  if (raw == null || String(raw).trim() === '') return false;
  const text = String(raw);
  const trimmed = text.trim();
  const grid = $('news-grid');
  grid.replaceChildren();

  if (!trimmed.startsWith('[')) {
    renderPlainNews(grid, trimmed);
  } else {
    let items;
    try {
      items = JSON.parse(trimmed);
    } catch (_) {
      items = null;
    }
    if (!Array.isArray(items)) {
      renderPlainNews(grid, text);
    } else if (items.length === 0) {
      return false;
    } else {
      try {
        const sorted = sortNewsItemsNewestFirst(items);
        grid.innerHTML = sorted.map((item, index) => {
          const date = memberText(item, 'date');
          return newsCardHtml('data-index="' + index + '"', newsTitle(item), date, isNewsItemNew(date));
        }).join('');
        _newsSource = { items: sorted };
      } catch (_) {
        // A null element cannot be shown as an item: show the document as it is.
        renderPlainNews(grid, text);
      }
    }
  }

  grid.classList.remove('hidden');
  $('news').classList.add('hidden');
  return true;
}

function showNewsMessage(message) {
  const news = $('news');
  news.textContent = message;
  news.classList.add('empty');
  news.classList.remove('hidden');
  $('news-grid').classList.add('hidden');
}

async function loadNews() {
  let raw;
  try {
    raw = await invoke('get_news');
  } catch (err) {
    console.error('get_news failed:', err);
    showNewsMessage('Could not load news.');
    return;
  }
  if (renderNewsContent(raw)) {
    $('news').classList.remove('empty');
  } else {
    showNewsMessage('No news at the moment.');
  }
}

// News authors write paragraphs, bold text, links and headings. Controls and embedded content
// could submit or cover the page, and style attributes could stretch a link over the whole window,
// so those go along with everything that runs script.
const NEWS_BODY_FORBIDDEN_TAGS = ['form', 'input', 'button', 'textarea', 'select', 'iframe', 'object', 'embed', 'style'];

function sanitizeNewsBody(html) {
  if (typeof DOMPurify !== 'undefined' && DOMPurify.isSupported) {
    return DOMPurify.sanitize(html, { FORBID_TAGS: NEWS_BODY_FORBIDDEN_TAGS, FORBID_ATTR: ['style'] });
  }
  return escapeHtml(html);
}

function openNewsModal(index) {
  if (!_newsSource) return;
  const body = $('news-modal-body');
  if (_newsSource.items) {
    const item = _newsSource.items[index === undefined ? 0 : index];
    if (item == null) return;
    $('news-modal-title').textContent = newsTitle(item);
    $('news-modal-date').textContent = memberText(item, 'date');
    const article = document.createElement('article');
    article.className = 'news-item';
    const content = document.createElement('div');
    content.className = 'news-item-body';
    content.innerHTML = sanitizeNewsBody(memberText(item, 'body'));
    article.appendChild(content);
    body.replaceChildren(article);
  } else {
    $('news-modal-title').textContent = 'News';
    $('news-modal-date').textContent = '';
    const content = document.createElement('div');
    content.className = 'news-item-body plain';
    content.innerHTML = escapeHtml(_newsSource.plain);
    body.replaceChildren(content);
  }
  body.scrollTop = 0;
  setShown($('news-modal-overlay'), true);
}

function closeNewsModal() {
  setShown($('news-modal-overlay'), false);
}

function onNewsGridActivate(event) {
  const card = event.target.closest('.news-card');
  if (!card) return;
  if (event.type === 'keydown') {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
  }
  openNewsModal(card.dataset.index === undefined ? undefined : Number(card.dataset.index));
}

// Links in a news body open in the system browser; the launcher window keeps its page.
function onNewsBodyClick(event) {
  const link = event.target.closest('a[href]');
  if (!link) return;
  event.preventDefault();
  const url = link.href;
  if (/^https?:\/\//.test(url)) openInBrowser(url);
}

// ---------------------------------------------------------------------------
// Settings dialog
// ---------------------------------------------------------------------------

let _savedMessageTimer = null;

function fillSelect(select, options, current) {
  select.replaceChildren();
  for (const [value, label] of options) {
    const option = new Option(label, value);
    option.selected = value === current;
    select.add(option);
  }
}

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
    const status = (await invoke('get_config_wtf_status')) || {};
    $('settings-game-root').textContent = pathText(status.game_root);
    $('settings-executable').textContent = pathText(status.executable);
    const found = status.config_found === true;
    $('settings-config-not-found').classList.toggle('hidden', found);
    $('settings-game-form').classList.toggle('hidden', !found);
    if (found) {
      const modes = (await invoke('get_display_modes')) || {};
      const text = (v) => (v == null ? '' : String(v));
      fillSelectKeepingCurrent($('settings-resolution'), modes.resolutions || [], text(status.resolution), (v) => v);
      fillSelectKeepingCurrent($('settings-refresh'), modes.refresh_rates || [], text(status.refresh), (v) => v + ' Hz');
      fillSelect($('settings-window-mode'),
        (modes.window_modes || []).map(([value, label]) => [String(value), String(label)]),
        text(status.window_mode));
      showSavedMessage(false);
    }
  } catch (err) {
    reportError('Settings could not be read:', err);
    return;
  }
  setShown($('settings-modal-overlay'), true);
}

function closeSettings() {
  setShown($('settings-modal-overlay'), false);
}

async function applySettings() {
  const args = {
    resolution: $('settings-resolution').value,
    refresh: $('settings-refresh').value,
    windowMode: $('settings-window-mode').value,
  };
  try {
    await invoke('apply_game_settings', args);
  } catch (err) {
    reportError('apply_game_settings failed:', err);
    return;
  }
  showSavedMessage(true);
  clearTimeout(_savedMessageTimer);
  _savedMessageTimer = setTimeout(() => showSavedMessage(false), 3000);
}

// A click on the darkened backdrop itself closes a dialog; clicks inside it do not.
function closeOnBackdrop(overlay, close) {
  overlay.addEventListener('click', (event) => {
    if (event.target === overlay) close();
  });
}

// ---------------------------------------------------------------------------
// Look: background fade-in and snowfall
// ---------------------------------------------------------------------------

function fadeInBackground() {
  const picture = new Image();
  const done = () => $('bg-image').classList.add('loaded');
  picture.onload = done;
  picture.onerror = done;
  picture.src = 'src/images/wow-lich-bg.jpeg';
}

const SNOWFLAKE_COUNT = 200;
const FAST_FLAKE_CHANCE = 0.45;
const GUST_CHANCE = 0.4;
const BURST_LIFETIME_MS = 7000;

function makeFlake({ forceFast = false, burst = false } = {}) {
  const flake = document.createElement('div');
  flake.className = 'snowflake';
  const size = 1.2 + Math.random() * 4.2;
  const fast = forceFast || Math.random() < FAST_FLAKE_CHANCE;
  const duration = fast ? 2.5 : 1.5 + Math.random() * 6.5;
  flake.style.left = Math.random() * 100 + '%';
  flake.style.width = size + 'px';
  flake.style.height = size + 'px';
  flake.style.animationDuration = duration + 's';
  flake.style.animationDelay = Math.random() * 6 + 's';
  if (fast) flake.classList.add('fast');
  if (burst) flake.classList.add('burst');
  return flake;
}

function addSnowBurst(snow) {
  const count = 40 + Math.floor(Math.random() * 30);
  const flakes = [];
  for (let i = 0; i < count; i += 1) flakes.push(makeFlake({ forceFast: true, burst: true }));
  snow.querySelector('.snow-drift').append(...flakes);
  setTimeout(() => flakes.forEach((flake) => flake.remove()), BURST_LIFETIME_MS);
}

function changeWind(snow) {
  const gust = Math.random() < GUST_CHANCE;
  const spread = gust ? 320 : 200;
  snow.style.setProperty('--wind-px', (Math.random() - 0.5) * spread + 'px');
  if (gust) addSnowBurst(snow);
  setTimeout(() => changeWind(snow), 4000 + Math.random() * 8000);
}

function startSnowfall() {
  const snow = $('snowfall');
  const flakes = [];
  for (let i = 0; i < SNOWFLAKE_COUNT; i += 1) flakes.push(makeFlake());
  snow.querySelector('.snow-drift').append(...flakes);
  setTimeout(() => changeWind(snow), 2000 + Math.random() * 3000);
}

// ---------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------

function hideLoading() {
  const overlay = $('loading-overlay');
  overlay.classList.remove('visible');
  overlay.classList.add('hidden');
  overlay.setAttribute('aria-hidden', 'true');
}

function showMainContent() {
  document.querySelectorAll('.main-content').forEach((el) => el.classList.add('visible'));
}

function wireControls() {
  $('btn-download-client').addEventListener('click', onDownloadClientClick);
  $('btn-launch-or-update').addEventListener('click', onLaunchOrUpdateClick);
  $('btn-website').addEventListener('click', () => openInBrowser(_websiteUrl));
  $('btn-bugreport').addEventListener('click', () => openInBrowser(_bugReportUrl));
  $('btn-settings').addEventListener('click', openSettings);
  $('btn-download-restart').addEventListener('click', onDownloadAndRestart);
  $('btn-skip-update').addEventListener('click', onSkipUpdate);

  $('news-grid').addEventListener('click', onNewsGridActivate);
  $('news-grid').addEventListener('keydown', onNewsGridActivate);
  $('news-modal-body').addEventListener('click', onNewsBodyClick);
  $('news-modal-close').addEventListener('click', closeNewsModal);
  closeOnBackdrop($('news-modal-overlay'), closeNewsModal);

  $('settings-modal-close').addEventListener('click', closeSettings);
  $('settings-apply-btn').addEventListener('click', applySettings);
  closeOnBackdrop($('settings-modal-overlay'), closeSettings);
}

function registerEventHandlers() {
  onEvent('client-download-progress', onClientDownloadProgress);
  onEvent('client-extract-progress', onClientExtractProgress);
  onEvent('download-full-client-done', onDownloadFullClientDone);
  onEvent('patch-progress', onPatchProgress);
  onEvent('patch-install-done', onPatchInstallDone);
}

async function startLauncher() {
  startSnowfall();
  fadeInBackground();
  wireControls();
  registerEventHandlers();
  setInterval(speedTick, 1000);

  let updateResult = null;
  let isDev = false;
  try {
    const results = await Promise.all([
      checkLauncherUpdate(),
      refreshInfo(),
      loadNews(),
      invoke('is_launcher_dev').then((dev) => dev === true, () => false),
    ]);
    updateResult = results[0];
    isDev = results[3];
  } catch (err) {
    console.error('Start-up failed:', err);
    updateResult = null;
  }

  hideLoading();
  if (updateResult && updateResult.available && updateResult.remote_version) {
    showUpdateModal(String(updateResult.remote_version), isDev);
  } else {
    showMainContent();
  }
}

startLauncher();
