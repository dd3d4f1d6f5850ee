'use strict';
// Events from a native worker to the launcher page: the worker sends "client-download-progress" at
// a fixed rate (one event per 64 KiB read of a fast download); the page (measure.js) counts them,
// checks their order, and measures how late they arrive and whether its frames and timers keep
// coming. By default the page runs in headless Chromium through the web shell; with --window it
// runs in the launcher's own WebKitGTK window under Xvfb.
//
//   node bench/event_rate/run.js [--window] BUILD_DIR [rate=10000] [seconds=10] [event=client-download-progress]
//
// Another event name (e.g. bench-progress) leaves out the page's own progress display.
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const readline = require('readline');
const { launchBrowser, newPage } = require('../../tests/page/support/browser');

const MEASURE_SCRIPT = path.join(__dirname, 'measure.js');

// The worker's own report: the one JSON line on the program's stderr.
function workerReport(program) {
  return new Promise((resolve) => {
    readline.createInterface({ input: program.stderr }).on('line', (line) => {
      try { resolve(JSON.parse(line)); } catch { process.stderr.write(line + '\n'); }
    });
  });
}

function firstLine(program, what) {
  return new Promise((resolve, reject) => {
    readline.createInterface({ input: program.stdout }).once('line', resolve);
    program.once('exit', (code) => reject(new Error(`${what} ended with ${code}`)));
  });
}

async function measureInChromium(buildDir, options) {
  const shell = spawn(path.join(buildDir, 'bench/event_rate/event_rate_shell'), [options.eventName],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  const worker = workerReport(shell);
  const address = await firstLine(shell, 'event_rate_shell');
  const browser = await launchBrowser();
  try {
    const page = await newPage(browser);
    await page.goto(address);
    await page.waitForSelector('.main-layout.visible', { timeout: 60000 });
    await page.addScriptTag({ path: MEASURE_SCRIPT });
    const result = await page.evaluate((o) => window.measureEventRate(o), options);
    return { worker: await worker, page: result };
  } finally {
    await browser.close();
    shell.kill();
  }
}

async function measureInWindow(buildDir, options) {
  // A throw-away home, so the window's per-user data and state stay out of the real one.
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'event-rate-window-'));
  const window = spawn('xvfb-run', ['-a', '-s', '-screen 0 1920x1080x24',
    path.join(buildDir, 'bench/event_rate/event_rate_window'), MEASURE_SCRIPT, options.eventName,
    String(options.rate), String(options.count)], { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, HOME: home } });
  try {
    const worker = workerReport(window);
    const result = JSON.parse(await firstLine(window, 'event_rate_window'));
    return { worker: await worker, page: result };
  } finally {
    window.kill();
    fs.rmSync(home, { recursive: true, force: true });
  }
}

async function main() {
  const args = process.argv.slice(2);
  const inWindow = args[0] === '--window';
  if (inWindow) args.shift();
  const buildDir = args[0] || 'build';
  const rate = Number(args[1] || 10000);
  const seconds = Number(args[2] || 10);
  const options = { rate, count: rate * seconds, eventName: args[3] || 'client-download-progress' };

  const { worker, page } = await (inWindow ? measureInWindow : measureInChromium)(buildDir, options);
  console.log(JSON.stringify({ requestedRate: rate, seconds, shell: inWindow ? 'window' : 'chromium', ...options, worker, page }, null, 2));
  const longTasks = page.longTasks
    ? `${page.longTasks.count} long tasks (longest ${Math.round(page.longTasks.longestMs)} ms)` : 'long tasks not recorded';
  console.log(`${page.received}/${options.count} events in order: ${page.outOfOrder === 0}; ` +
              `page received ${Math.round(page.receiveRate)}/s; latency p50 ${page.latencyMs.p50} ms, ` +
              `p99 ${page.latencyMs.p99} ms, max ${page.latencyMs.max} ms; ${page.frames} frames, longest gap ` +
              `${Math.round(page.longestFrameGapMs)} ms; main thread: timer lag p99 ${Math.round(page.timerLagMs.p99)} ms, ` +
              `${longTasks}; slowest worker send ${worker.slowestSendMicros} µs, mean ${worker.meanSendNanos} ns`);
}

main().catch((error) => { console.error(error); process.exit(1); });
