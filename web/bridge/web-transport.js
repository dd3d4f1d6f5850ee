'use strict';
// The web shell's transport: calls as POST /__bridge/invoke, events as one stream of server-sent
// events. In the launcher's own window both carry the run's token, which the window gave this
// document before it ran (it is never in the served page); in a browser they carry the session
// cookie that the launcher's one-time address opened.
(() => {
  const token = window.__frostmarch_bridge_token || '';

  async function call(request) {
    const headers = { 'Content-Type': 'application/json' };
    if (token) headers['X-Bridge-Token'] = token;
    const response = await fetch('/__bridge/invoke', {
      method: 'POST',
      headers,
      credentials: 'same-origin',
      body: JSON.stringify(request),
    });
    if (!response.ok) throw await response.text();
    return response.json();
  }

  function connect(deliver) {
    const source = new EventSource('/__bridge/events' + (token ? '?token=' + encodeURIComponent(token) : ''));
    let opened = false;
    let lost = false;
    source.onmessage = (message) => deliver(JSON.parse(message.data));
    return new Promise((resolve, reject) => {
      source.onopen = () => {
        // Open again after it was lost: the launcher was restarted (after an update, the successor
        // serves this address and takes over the browser's session), and events of the lost time
        // are gone, so load its page afresh.
        if (lost) location.reload();
        opened = true;
        resolve();
      };
      source.onerror = () => {
        if (opened) lost = true;
        if (source.readyState !== EventSource.CLOSED) return;  // the browser tries again by itself
        // Refused after it had been open: another launcher run now serves this address without
        // this page's session, so load its page.
        if (opened) location.reload();
        else reject('event stream refused');
      };
    });
  }

  window.__frostmarch_transport = { call, connect };
})();
