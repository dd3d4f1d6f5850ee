'use strict';
// The page's script bridge: window.frostmarch and window.__frostmarch_ipc, with invoke (a promise
// that resolves with the command's value or rejects with an Error whose message is the launcher's
// text, whose `kind` names the kind of failure and whose `place`, when the launcher gives one, is the
// file, folder or address the failure is about) and listen (named events, each handler
// receiving {event, payload}). The shell puts its transport in window.__frostmarch_transport just
// before this script runs:
//   call({cmd, args}) → a promise of the reply {ok: true, value} or {ok: false, error, kind, place?}
//   connect(deliver) → a promise settled once events flow; deliver takes a list of records
(() => {
  const transport = window.__frostmarch_transport;
  delete window.__frostmarch_transport;
  const listeners = new Map();
  let connected = null;

  function deliver(records) {
    for (const record of records) {
      for (const handler of [...(listeners.get(record.event) || [])]) {
        try { handler(record); } catch (error) { setTimeout(() => { throw error; }); }
      }
    }
  }

  function rejection(reply) {
    const error = new Error(String(reply.error));
    error.kind = typeof reply.kind === 'string' ? reply.kind : 'failed';
    error.place = typeof reply.place === 'string' ? reply.place : '';
    return error;
  }

  async function invoke(cmd, args) {
    const reply = await transport.call({ cmd, args: args === undefined ? {} : args });
    if (reply.ok) return reply.value;
    throw rejection(reply);
  }

  function listen(event, handler) {
    if (!listeners.has(event)) listeners.set(event, new Set());
    listeners.get(event).add(handler);
    const unlisten = () => listeners.get(event).delete(handler);
    if (!connected) connected = transport.connect(deliver);
    return connected.then(() => unlisten);
  }

  window.frostmarch = Object.freeze({ invoke, event: Object.freeze({ listen }) });
  window.__frostmarch_ipc = Object.freeze({ invoke, listen });
})();
