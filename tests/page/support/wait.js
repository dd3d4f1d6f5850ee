'use strict';
// Small waiting helpers: the page renders progress once per animation frame, so
// assertions poll the DOM until it shows the expected state.

// How long a wait may take before the test fails. A wait ends as soon as its condition holds, so
// this only bounds a launcher that never gets there; it is long because a loaded machine (both
// cores busy with a build) can hold the page back for many seconds.
const PATIENCE_MS = 60000;

async function textOf(page, selector) {
  return page.$eval(selector, (el) => el.textContent);
}

// Polls `check(arg)` in the page until it holds; true when it does. A wait that runs out takes one
// last look, so that a state reached just as the time ran out (a loaded machine) still counts.
async function pageHolds(page, check, arg, timeout) {
  try {
    await page.waitForFunction(check, arg, { timeout });
    return true;
  } catch {
    return Boolean(await page.evaluate(check, arg).catch(() => false));
  }
}

async function waitForText(page, selector, expected, timeout = PATIENCE_MS) {
  const want = expected instanceof RegExp ? { source: expected.source, flags: expected.flags } : expected;
  const shows = ([sel, text]) => {
    const el = document.querySelector(sel);
    if (!el) return false;
    return typeof text === 'object' ? new RegExp(text.source, text.flags).test(el.textContent) : el.textContent === text;
  };
  if (await pageHolds(page, shows, [selector, want], timeout)) return;
  const actual = await page.$eval(selector, (el) => el.textContent).catch(() => '(missing)');
  throw new Error(`${selector}: expected ${expected}, page shows ${JSON.stringify(actual)}`);
}

async function waitForClass(page, selector, className, present = true, timeout = PATIENCE_MS) {
  const hasClass = ([sel, cls, wanted]) => {
    const el = document.querySelector(sel);
    return !!el && el.classList.contains(cls) === wanted;
  };
  if (await pageHolds(page, hasClass, [selector, className, present], timeout)) return;
  throw new Error(`${selector}: expected class ${className} ${present ? 'present' : 'absent'} within ${timeout} ms`);
}

// Waits until the element is shown to everyone: without the class "hidden" and not aria-hidden.
async function waitForShown(page, selector, timeout = PATIENCE_MS) {
  const shown = (sel) => {
    const el = document.querySelector(sel);
    return !!el && !el.classList.contains('hidden') && el.getAttribute('aria-hidden') === 'false';
  };
  if (await pageHolds(page, shown, selector, timeout)) return;
  throw new Error(`${selector}: not shown within ${timeout} ms`);
}

// Waits until every finite CSS transition and animation of the page has finished, so that nothing
// is measured or photographed half faded in. (Endless ones, such as a spinner, never finish.)
async function waitForStillness(page, timeout = PATIENCE_MS) {
  const still = () => document.getAnimations()
    .every((a) => a.playState !== 'running' || a.effect.getTiming().iterations === Infinity);
  if (await pageHolds(page, still, null, timeout)) return;
  throw new Error(`the page's transitions did not finish within ${timeout} ms`);
}

function barWidth(page, id) {
  return page.$eval('#' + id, (el) => el.style.width);
}

// Waits for the failure dialog, reads it and closes it with OK. `raw` is the launcher's own text:
// the one behind "Details", or the sentence itself when the failure has no other.
async function takeFailure(page, timeout = PATIENCE_MS) {
  await waitForClass(page, '#failure-modal-overlay', 'visible', true, timeout);
  const shown = await page.evaluate(() => {
    const text = (id) => document.getElementById(id).textContent;
    return {
      title: text('failure-title'), sentence: text('failure-sentence'), where: text('failure-where'),
      step: text('failure-step'), details: text('failure-raw'),
    };
  });
  shown.raw = shown.details || shown.sentence;
  await page.click('#btn-failure-ok');
  await waitForClass(page, '#failure-modal-overlay', 'visible', false);
  return shown;
}

function failureOpen(page) {
  return page.$eval('#failure-modal-overlay', (el) => el.classList.contains('visible'));
}

// Waits until something the launcher started (the game) has made the file.
async function waitForFile(file, timeout = PATIENCE_MS) {
  const deadline = Date.now() + timeout;
  while (!require('node:fs').existsSync(file)) {
    if (Date.now() > deadline) throw new Error(`${file} did not appear`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

module.exports = { PATIENCE_MS, textOf, waitForText, waitForClass, waitForShown, waitForStillness, waitForFile, barWidth, takeFailure, failureOpen };
