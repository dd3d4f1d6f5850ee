'use strict';
// The in-page half of the event-rate benchmark, for Chromium (run.js) and the launcher window
// (event_rate_window): counts the events the page receives, checks their order, and measures how
// late they arrive and whether the page's frames and timers keep coming.
window.measureEventRate = async ({ rate, count, eventName }) => {
  const latencies = [];
  let received = 0;
  let outOfOrder = 0;
  let last = 0;
  let firstAt = 0;
  let lastAt = 0;
  let longestFrameGap = 0;
  let frames = 0;
  let previousFrame = performance.now();
  let measuring = true;
  // Responsiveness: how late a 50 ms timer fires shows how long input would wait for the
  // page's main thread; long tasks are the browser's own record of main-thread stalls.
  const timerLags = [];
  let expectedAt = performance.now() + 50;
  const probe = () => {
    const now = performance.now();
    timerLags.push(now - expectedAt);
    expectedAt = now + 50;
    if (measuring) setTimeout(probe, 50);
  };
  setTimeout(probe, 50);
  // Chromium records long tasks; WebKit does not.
  const longTasks = PerformanceObserver.supportedEntryTypes.includes('longtask') ? [] : null;
  const longTaskObserver = new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) longTasks.push(entry.duration);
  });
  if (longTasks) longTaskObserver.observe({ type: 'longtask' });
  const frame = (now) => {
    longestFrameGap = Math.max(longestFrameGap, now - previousFrame);
    previousFrame = now;
    frames += 1;
    if (measuring) requestAnimationFrame(frame);
  };
  const done = new Promise((resolve) => {
    window.frostmarch.event.listen('download-full-client-done', () => resolve());
  });
  await window.frostmarch.event.listen(eventName, (record) => {
    const now = Date.now();
    if (!firstAt) firstAt = performance.now();
    lastAt = performance.now();
    received += 1;
    const seq = record.payload.bytesDownloaded / 65536;
    if (seq !== last + 1) outOfOrder += 1;
    last = seq;
    latencies.push(now - record.payload.sentAtMs);
  });
  requestAnimationFrame(frame);
  const started = performance.now();
  await window.frostmarch.invoke('bench_emit_events', { rate: String(rate), count: String(count) });
  await done;
  measuring = false;
  longTaskObserver.disconnect();
  const elapsed = (performance.now() - started) / 1000;
  latencies.sort((a, b) => a - b);
  timerLags.sort((a, b) => a - b);
  return {
    received, outOfOrder, elapsed, frames,
    receiveRate: received / ((lastAt - firstAt) / 1000),
    latencyMs: { p50: latencies[Math.floor(latencies.length / 2)], p99: latencies[Math.floor(latencies.length * 0.99)],
                 max: latencies[latencies.length - 1] },
    longestFrameGapMs: longestFrameGap,
    timerLagMs: { p50: timerLags[Math.floor(timerLags.length / 2)], p99: timerLags[Math.floor(timerLags.length * 0.99)],
                  max: timerLags[timerLags.length - 1] },
    longTasks: longTasks && { count: longTasks.length, longestMs: Math.max(0, ...longTasks) },
  };
};
