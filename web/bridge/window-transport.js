'use strict';
// The launcher window's transport: calls go to the web view's "frostmarch" message handler; the
// native side settles them through window.__frostmarch_native.settle(id, reply) and hands over
// events through window.__frostmarch_native.deliver(records).
(() => {
  const pending = new Map();
  let nextId = 1;
  let toListeners = () => {};

  function call(request) {
    return new Promise((resolve) => {
      const id = nextId++;
      pending.set(id, resolve);
      window.webkit.messageHandlers.frostmarch.postMessage(JSON.stringify({ id, ...request }));
    });
  }

  function connect(deliver) {
    toListeners = deliver;
    return Promise.resolve();
  }

  function settle(id, reply) {
    const resolve = pending.get(id);
    if (!resolve) return;
    pending.delete(id);
    resolve(reply);
  }

  Object.defineProperty(window, '__frostmarch_native', {
    value: Object.freeze({ settle, deliver: (records) => toListeners(records) }),
  });
  window.__frostmarch_transport = { call, connect };
})();
