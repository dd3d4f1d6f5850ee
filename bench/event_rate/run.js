'use strict';
// Events from a native worker to the launcher page in Chromium, through the web shell: the worker
// sends "client-download-progress" at a fixed rate (one event per 64 KiB read of a fast download);
// the page counts them, checks their order, and measures how late they arrive and whether its
// frames keep coming.
//
//   node bench/event_rate/run.js BUILD_DIR [rate=10000] [seconds=10] [event=client-download-progress]
//
// Another event name (e.g. bench-progress) leaves out the page's own progress display.
const { spawn } = require('child_process');
const path = require('path');
const readline = require('readline');
const { launchBrowser, newPage } = require('../../tests/page/support/browser');

async function startShell(binary, eventName) {
  const shell = spawn(binary, [eventName], { stdio: ['ignore', 'pipe', 'pipe'] });
  const address = await new Promise((resolve, reject) => {
    readline.createInterface({ input: shell.stdout }).once('line', resolve);
    shell.once('exit', (code) => reject(new Error(`event_rate_shell ended with ${code}`)));
  });
  const workerReport = new Promise((resolve) => {
    readline.createInterface({ input: shell.stderr }).on('line', (line) => {
      try { resolve(JSON.parse(line)); } catch { process.stderr.write(line + '\n'); }
    });
  });
  return { shell, address, workerReport };
}

function percentile(sorted, p) {
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))] : NaN;
}

async function main() {
  const buildDir = process.argv[2] || 'build';
  const rate = Number(process.argv[3] || 10000);
  const seconds = Number(process.argv[4] || 10);
  const count = rate * seconds;
  const eventName = process.argv[5] || 'client-download-progress';
  const { shell, address, workerReport } = await startShell(path.join(buildDir, 'bench/event_rate/event_rate_shell'), eventName);
  const browser = await launchBrowser();
  try {
    const page = await newPage(browser);
    await page.goto(address);
    await page.waitForSelector('.main-layout.visible', { timeout: 60000 });

    const result = await page.evaluate(async ({ rate, count, eventName }) => {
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
      const longTasks = [];
      const longTaskObserver = new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) longTasks.push(entry.duration);
      });
      longTaskObserver.observe({ type: 'longtask' });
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
        longTasks: { count: longTasks.length, longestMs: Math.max(0, ...longTasks) },
      };
    }, { rate, count, eventName });

    const worker = await workerReport;
    console.log(JSON.stringify({ requestedRate: rate, seconds, eventName, worker, page: result }, null, 2));
    console.log(`${result.received}/${count} events in order: ${result.outOfOrder === 0}; ` +
                `page received ${Math.round(result.receiveRate)}/s; latency p50 ${result.latencyMs.p50} ms, ` +
                `p99 ${result.latencyMs.p99} ms, max ${result.latencyMs.max} ms; ${result.frames} frames, longest gap ` +
                `${Math.round(result.longestFrameGapMs)} ms; main thread: timer lag p99 ${Math.round(result.timerLagMs.p99)} ms, ` +
                `${result.longTasks.count} long tasks (longest ${Math.round(result.longTasks.longestMs)} ms); ` +
                `slowest worker send ${worker.slowestSendMicros} µs, ` +
                `mean ${worker.meanSendNanos} ns`);
  } finally {
    await browser.close();
    shell.kill();
  }
}

main().catch((error) => { console.error(error); process.exit(1); });
