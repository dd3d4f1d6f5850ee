// The bridge to the native side: commands through invoke, events through onEvent, and what the
// page reads from their answers. The shell injects the bridge as window.frostmarch; the page also
// takes it from window.__frostmarch_ipc, the second name the page has always accepted (the
// launcher's bridge script sets both), so a shell offering only that one keeps working.

import { KINDS } from './names.js';

const shellApi = window.frostmarch || {};
const ipcApi = window.__frostmarch_ipc || {};

export const invoke = typeof shellApi.invoke === 'function'
  ? shellApi.invoke.bind(shellApi)
  : typeof ipcApi.invoke === 'function'
    ? ipcApi.invoke.bind(ipcApi)
    : () => Promise.reject('The launcher bridge is not available.');

const listen = shellApi.event && typeof shellApi.event.listen === 'function'
  ? shellApi.event.listen.bind(shellApi.event)
  : typeof ipcApi.listen === 'function'
    ? ipcApi.listen.bind(ipcApi)
    : null;

// Registration never delays start-up and a failed one is ignored.
export function onEvent(name, handler) {
  if (!listen) return;
  try {
    Promise.resolve(listen(name, handler)).catch(() => {});
  } catch {
    // ignored: the page works without this event
  }
}

export function eventPayload(event) {
  if (event && typeof event === 'object' && 'payload' in event) return event.payload;
  return event;
}

// A final event's payload, [ok, errorText, kind, place] or { ok, errMsg, kind, place }, as
// { ok, text, kind, place } with the error text ('' when there is none), its kind ('failed' when none
// is given) and the file, folder or address it is about ('' when none is given); null when unusable.
// The launcher sends the array; the object shape is the page's contract too, kept for any sender of
// it, as is a two-element array without a kind.
export function parseDonePayload(event) {
  const p = eventPayload(event);
  if (Array.isArray(p) && typeof p[0] === 'boolean') {
    return { ok: p[0], text: textOrEmpty(p[1]), kind: knownKind(p[2]), place: placeOrEmpty(p[3]) };
  }
  if (p && typeof p === 'object' && typeof p.ok === 'boolean') {
    return { ok: p.ok, text: textOrEmpty(p.errMsg), kind: knownKind(p.kind), place: placeOrEmpty(p.place) };
  }
  return null;
}

function textOrEmpty(value) {
  return value == null ? '' : String(value);
}

function placeOrEmpty(place) {
  return typeof place === 'string' ? place : '';
}

function knownKind(kind) {
  return Object.values(KINDS).includes(kind) ? kind : KINDS.failed;
}

// A failure as the page handles it, { text, kind, place }: from a call's rejection (an Error carrying
// the launcher's text, kind and place), from a parsed final event, or from anything else that was
// thrown (its text, of no particular kind or place). The page decides by the kind and shows the
// place; the text is only shown behind "Details".
export function failureOf(err) {
  if (err instanceof Error) return { text: err.message, kind: knownKind(err.kind), place: placeOrEmpty(err.place) };
  if (err && typeof err === 'object' && 'text' in err) {
    return { text: textOrEmpty(err.text), kind: knownKind(err.kind), place: placeOrEmpty(err.place) };
  }
  return { text: textOrEmpty(err), kind: KINDS.failed, place: '' };
}

export function errorText(err) {
  return failureOf(err).text;
}
