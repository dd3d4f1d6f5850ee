'use strict';
// Small waiting helpers: the page renders progress once per animation frame, so
// assertions poll the DOM until it shows the expected state.

async function textOf(page, selector) {
  return page.$eval(selector, (el) => el.textContent);
}

async function waitForText(page, selector, expected, timeout = 10000) {
  try {
    await page.waitForFunction(([sel, want]) => {
      const el = document.querySelector(sel);
      if (!el) return false;
      return want instanceof RegExp || typeof want === 'object'
        ? new RegExp(want.source, want.flags).test(el.textContent)
        : el.textContent === want;
    }, [selector, expected instanceof RegExp ? { source: expected.source, flags: expected.flags } : expected], { timeout });
  } catch {
    const actual = await page.$eval(selector, (el) => el.textContent).catch(() => '(missing)');
    throw new Error(`${selector}: expected ${expected}, page shows ${JSON.stringify(actual)}`);
  }
}

async function waitForClass(page, selector, className, present = true, timeout = 10000) {
  await page.waitForFunction(([sel, cls, want]) => {
    const el = document.querySelector(sel);
    return !!el && el.classList.contains(cls) === want;
  }, [selector, className, present], { timeout });
}

function barWidth(page, id) {
  return page.$eval('#' + id, (el) => el.style.width);
}

// Alerts are recorded by newPage(); waits until `count` of them have been shown.
async function waitForAlerts(page, count, timeout = 10000) {
  const deadline = Date.now() + timeout;
  while (page.alerts.length < count) {
    if (Date.now() > deadline) throw new Error(`expected ${count} alert(s), saw ${JSON.stringify(page.alerts)}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// Waits for the failure dialog, reads it and closes it with OK. `raw` is the launcher's own text:
// the one behind "Details", or the sentence itself when the failure has no other.
async function takeFailure(page, timeout = 10000) {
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
async function waitForFile(file, timeout = 10000) {
  const deadline = Date.now() + timeout;
  while (!require('node:fs').existsSync(file)) {
    if (Date.now() > deadline) throw new Error(`${file} did not appear`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

module.exports = { textOf, waitForText, waitForClass, waitForAlerts, waitForFile, barWidth, takeFailure, failureOpen };
