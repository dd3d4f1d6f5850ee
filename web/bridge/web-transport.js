'use strict';
// The web shell's transport: calls as POST /__bridge/invoke, events as one stream of server-sent
// events, both authorised by the run's token that the shell wrote into the page it served.
(() => {
  const tokenElement = document.querySelector('meta[name="frostmarch-bridge-token"]');
  const token = tokenElement ? tokenElement.content : '';

  async function call(request) {
    const response = await fetch('/__bridge/invoke', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Bridge-Token': token },
      body: JSON.stringify(request),
    });
    if (!response.ok) throw await response.text();
    return response.json();
  }

  function connect(deliver) {
    const source = new EventSource('/__bridge/events?token=' + encodeURIComponent(token));
    let opened = false;
    source.onmessage = (message) => deliver(JSON.parse(message.data));
    return new Promise((resolve, reject) => {
      source.onopen = () => { opened = true; resolve(); };
      source.onerror = () => {
        if (source.readyState !== EventSource.CLOSED) return;  // the browser tries again by itself
        // Refused after it had been open: another launcher run (after an update, or a restart)
        // now serves this address with a token of its own, so load its page.
        if (opened) location.reload();
        else reject('event stream refused');
      };
    });
  }

  window.__frostmarch_transport = { call, connect };
})();
