#pragma once
// The script the window injects at document start: window.frostmarch and window.__frostmarch_ipc
// over the web view's "frostmarch" message handler. The native side answers through
// window.__frostmarch_native.settle(id, reply) and hands over events through
// window.__frostmarch_native.deliver(records).
namespace frostmarch {

inline constexpr const char* kWindowBridgeScript = R"JS(
(() => {
  const pending = new Map();
  const listeners = new Map();
  let nextId = 1;

  function invoke(cmd, args) {
    return new Promise((resolve, reject) => {
      const id = nextId++;
      pending.set(id, { resolve, reject });
      window.webkit.messageHandlers.frostmarch.postMessage(
        JSON.stringify({ id, cmd, args: args === undefined ? {} : args }));
    });
  }

  function listen(event, handler) {
    if (!listeners.has(event)) listeners.set(event, new Set());
    listeners.get(event).add(handler);
    return Promise.resolve(() => listeners.get(event).delete(handler));
  }

  function settle(id, reply) {
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    if (reply.ok) call.resolve(reply.value); else call.reject(reply.error);
  }

  function deliver(records) {
    for (const record of records) {
      for (const handler of [...(listeners.get(record.event) || [])]) {
        try { handler(record); } catch (error) { setTimeout(() => { throw error; }); }
      }
    }
  }

  Object.defineProperty(window, '__frostmarch_native', { value: Object.freeze({ settle, deliver }) });
  window.frostmarch = Object.freeze({ invoke, event: Object.freeze({ listen }) });
  window.__frostmarch_ipc = Object.freeze({ invoke, listen });
})();
)JS";

}  // namespace frostmarch
