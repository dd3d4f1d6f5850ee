'use strict';
// How much display work the page does for a client download's progress events.
// The native side sends one "client-download-progress" per 64 KiB read, so a 10 GiB client
// means about 160,000 events. This pushes a burst of events through the page's own handler in
// Chromium and reports the handler cost per event and how often the progress DOM changed.
//
//   node bench/page-progress.js [events]
const { launchBrowser, newPage } = require('../tests/page/support/browser');
const { openMockLauncher } = require('../tests/page/support/mock-launcher');

/* global onClientDownloadProgress -- the page's own handler, handed to the bench below */

async function main() {
  const events = Number(process.argv[2] || 160000);
  const browser = await launchBrowser();
  const page = await newPage(browser);
  await openMockLauncher(page, { download_full_client: null },
    { pageFunctions: { onClientDownloadProgress: 'client-download.js' } });
  await page.waitForSelector('.main-layout.visible');
  await page.click('#btn-download-client');

  const result = await page.evaluate(async (count) => {
    const text = document.querySelector('#progress-text');
    const bar = document.querySelector('#progress-bar');
    let mutations = 0;
    const observer = new MutationObserver((records) => { mutations += records.length; });
    observer.observe(text, { childList: true, characterData: true, subtree: true });
    observer.observe(bar, { attributes: true });
    let frames = 0;
    let counting = true;
    const countFrames = () => { frames += 1; if (counting) requestAnimationFrame(countFrames); };
    requestAnimationFrame(countFrames);

    const total = count * 65536;
    const started = performance.now();
    // Events arrive in batches between frames, as the bridge delivers queued events.
    for (let i = 1; i <= count; i += 1) {
      onClientDownloadProgress({ event: 'client-download-progress', payload: { bytesDownloaded: i * 65536, totalBytes: total } });
      if (i % 2000 === 0) await new Promise((r) => setTimeout(r, 0));
    }
    const handlerMs = performance.now() - started;
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    counting = false;
    observer.disconnect();
    return { handlerMs, frames, mutations, finalText: text.textContent };
  }, events);

  console.log(`events:                 ${events}`);
  console.log(`handler time per event: ${(result.handlerMs * 1000 / events).toFixed(2)} µs`);
  console.log(`animation frames:       ${result.frames}`);
  console.log(`progress DOM mutations: ${result.mutations} (text and bar; at most a few per frame)`);
  console.log(`final text:             ${result.finalText}`);
  await browser.close();
}

main().catch((err) => { console.error(err); process.exit(1); });
