/*
 * Builds the page's bridge script from a template and inserts a script into HTML. In the template,
 * invoke() posts a call and unwraps the reply, while listen() registers a handler and waits for
 * the one shared event stream. Each stream message is an array of records, handed out by event
 * name.
 */
#include "shell/web/web_bridge_script.hpp"

#include <algorithm>
#include <cctype>

namespace frostmarch {
namespace {

// deliver() walks a copy of the handlers, so one may unlisten during delivery, and it rethrows a
// handler's error from a timer so that the others still run. listen() stores its handler before
// connecting, so records in the first message already reach it.
constexpr std::string_view kTemplate = R"JS(
(() => {
  const token = '@TOKEN@';
  const listeners = new Map();
  let stream = null;

  function deliver(record) {
    for (const handler of [...(listeners.get(record.event) || [])]) {
      try { handler(record); } catch (error) { setTimeout(() => { throw error; }); }
    }
  }

  // One event stream for the page; resolves once the server has accepted it.
  function connect() {
    if (stream) return stream.ready;
    const source = new EventSource('/__bridge/events?token=' + encodeURIComponent(token));
    stream = { source };
    let opened = false;
    stream.ready = new Promise((resolve, reject) => {
      source.onopen = () => { opened = true; resolve(); };
      source.onerror = () => {
        if (source.readyState !== EventSource.CLOSED) return;  // the browser tries again by itself
        // Refused after it had been open: another launcher run (after an update, or a restart)
        // now serves this address with a token of its own, so load its page.
        if (opened) location.reload();
        else reject('event stream refused');
      };
    });
    source.onmessage = (message) => { for (const record of JSON.parse(message.data)) deliver(record); };
    return stream.ready;
  }

  async function invoke(cmd, args) {
    const response = await fetch('/__bridge/invoke', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Bridge-Token': token },
      body: JSON.stringify({ cmd, args: args === undefined ? {} : args }),
    });
    if (!response.ok) throw await response.text();
    const reply = await response.json();
    if (reply.ok) return reply.value;
    throw reply.error;
  }

  function listen(event, handler) {
    if (!listeners.has(event)) listeners.set(event, new Set());
    listeners.get(event).add(handler);
    const unlisten = () => listeners.get(event).delete(handler);
    return connect().then(() => unlisten);
  }

  window.frostmarch = Object.freeze({ invoke, event: Object.freeze({ listen }) });
  window.__frostmarch_ipc = Object.freeze({ invoke, listen });
})();
)JS";

}  // namespace

std::string web_bridge_script(std::string_view token) {
  std::string script(kTemplate);
  // 7 is the length of the placeholder. The token lands unescaped inside a single-quoted script
  // string, so it must hold no quote, backslash or line break.
  script.replace(script.find("@TOKEN@"), 7, token);
  return script;
}

std::string inject_into_page(std::string_view html, std::string_view script) {
  // Lowercasing byte by byte keeps the length, so positions found in this copy also fit html.
  std::string lower(html);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  std::size_t at = 0;
  const std::size_t head = lower.find("<head");
  // The character after the name tells a head tag from a header tag. With a plain head tag
  // starting at 6, close is 11 and at becomes 12; a tag that is never closed leaves at 0.
  if (head != std::string::npos && (head + 5 == lower.size() || lower[head + 5] == '>' || std::isspace(static_cast<unsigned char>(lower[head + 5])))) {
    const std::size_t close = lower.find('>', head);
    if (close != std::string::npos) at = close + 1;
  }
  std::string page(html.substr(0, at));
  page += "<script>";
  page += script;
  page += "</script>";
  page += html.substr(at);
  return page;
}

}  // namespace frostmarch
