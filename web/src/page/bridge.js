// The bridge to the native side: commands through invoke, events through onEvent, and what the
// page reads from their answers. The shell injects the bridge as window.frostmarch (or, failing
// that, window.__frostmarch_ipc).

/* exported invoke, onEvent, eventPayload, parseDonePayload, errorText, failureKind */

const _shellApi = window.frostmarch || {};
const _ipcApi = window.__frostmarch_ipc || {};

const invoke = typeof _shellApi.invoke === 'function'
  ? _shellApi.invoke.bind(_shellApi)
  : typeof _ipcApi.invoke === 'function'
    ? _ipcApi.invoke.bind(_ipcApi)
    : () => Promise.reject('The launcher bridge is not available.');

const _listen = _shellApi.event && typeof _shellApi.event.listen === 'function'
  ? _shellApi.event.listen.bind(_shellApi.event)
  : typeof _ipcApi.listen === 'function'
    ? _ipcApi.listen.bind(_ipcApi)
    : null;

// Registration never delays start-up and a failed one is ignored.
function onEvent(name, handler) {
  if (!_listen) return;
  try {
    Promise.resolve(_listen(name, handler)).catch(() => {});
  } catch {
    // ignored: the page works without this event
  }
}

function eventPayload(event) {
  if (event && typeof event === 'object' && 'payload' in event) return event.payload;
  return event;
}

// A final event's payload, [ok, errorText] or { ok, errMsg }, as { ok, error } with the error
// text ('' when there is none); null when unusable.
function parseDonePayload(event) {
  const p = eventPayload(event);
  if (Array.isArray(p) && typeof p[0] === 'boolean') return { ok: p[0], error: textOrEmpty(p[1]) };
  if (p && typeof p === 'object' && typeof p.ok === 'boolean') return { ok: p.ok, error: textOrEmpty(p.errMsg) };
  return null;
}

function textOrEmpty(value) {
  return value == null ? '' : String(value);
}

function errorText(err) {
  return String(err);
}

// What a failure text means to the page: 'paused' (the player paused the download),
// 'connection' (the transfer lost its connection and can be resumed) or 'other'. This is the one
// place where the page reads meaning out of an error text.
const PAUSED_TEXT = 'Paused by user';
const CONNECTION_ERROR_MARKERS = ['Connection lost', 'request or response body error', 'error sending request'];

function failureKind(text) {
  if (text === PAUSED_TEXT) return 'paused';
  if (CONNECTION_ERROR_MARKERS.some((marker) => text.includes(marker))) return 'connection';
  return 'other';
}
