'use strict';
// News cards and the news dialog, with the documents served by the test CDN.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launchBrowser, newPage } = require('./support/browser');
const { openLauncher, waitForStartup } = require('./support/real-launcher');
const { textOf, waitForText, waitForClass } = require('./support/wait');

const DAY = 24 * 60 * 60 * 1000;
const daysAgo = (n) => new Date(Date.now() - n * DAY).toISOString();

let browser;
let launcher;
before(async () => {
  browser = await launchBrowser();
  launcher = await openLauncher(await newPage(browser), { cdnFiles: {} });
});
after(async () => {
  await launcher.close();
  await browser.close();
});

// Publishes `text` as the news document and reloads the page, which fetches it afresh.
async function showNews(text) {
  launcher.cdn.put({ 'news/latest.md': text });
  await launcher.page.reload();
  await waitForStartup(launcher.page);
  return launcher.page;
}

const cards = (page) => page.$$eval('#news-grid .news-card', (els) => els.map((card) => ({
  title: card.querySelector('.news-card-title').textContent,
  date: card.querySelector('.news-card-date').textContent,
  isNew: !!card.querySelector('.news-card-badge'),
})));

async function openCard(page, index) {
  await page.click(`#news-grid .news-card >> nth=${index}`);
  await waitForClass(page, '#news-modal-overlay', 'visible');
  assert.equal(await page.getAttribute('#news-modal-overlay', 'aria-hidden'), 'false');
}

async function closeDialog(page) {
  await page.click('#news-modal-close');
  await waitForClass(page, '#news-modal-overlay', 'visible', false);
}

test('documents without news say so', async () => {
  for (const text of ['  \n\n \t', '[]', ' [ ] ']) {
    const page = await showNews(text);
    await waitForText(page, '#news', 'No news at the moment.');
    assert.equal(await page.isVisible('#news-grid'), false, JSON.stringify(text));
    assert.match(await page.getAttribute('#news', 'class'), /\bempty\b/);
  }
});

test('plain documents become one "News" card whose dialog shows the text escaped', async () => {
  const documents = [
    { text: '{"title": "not a list"}', shown: '{"title": "not a list"}' },
    { text: '\n[ this is <b>not</b> JSON\nsecond line\n', shown: '\n[ this is <b>not</b> JSON\nsecond line\n' },
    { text: '  Realm restart at 18:00 & <i>no</i> loss\n  ', shown: 'Realm restart at 18:00 & <i>no</i> loss' },
  ];
  for (const doc of documents) {
    const page = await showNews(doc.text);
    assert.deepEqual(await cards(page), [{ title: 'News', date: '', isNew: false }]);
    assert.equal(await page.getAttribute('#news-grid .news-card', 'data-plain'), '1');
    assert.equal(await page.isVisible('#news'), false);
    await openCard(page, 0);
    assert.equal(await textOf(page, '#news-modal-title'), 'News');
    assert.equal(await textOf(page, '#news-modal-date'), '');
    assert.equal(await textOf(page, '#news-modal-body'), doc.shown);
    assert.equal(await page.$$eval('#news-modal-body b, #news-modal-body i', (els) => els.length), 0);
    await closeDialog(page);
  }
});

test('JSON items: newest first, "New" within 14 days, titles shown literally', async () => {
  const items = [
    { title: 'Winter event', date: '2024-01-01', body: '<p>January</p>' },
    { title: '   ', body: '<p>No date</p>' },
    { title: 'Summer <b>patch</b> & fixes', date: '2024-06-01', body: '<p>June</p>' },
    { title: 'Fresh', date: daysAgo(13), body: '' },
    { title: 'Older', date: daysAgo(15) },
  ];
  const page = await showNews(JSON.stringify(items));
  assert.deepEqual(await cards(page), [
    { title: 'Fresh', date: items[3].date, isNew: true },
    { title: 'Older', date: items[4].date, isNew: false },
    { title: 'Summer <b>patch</b> & fixes', date: '2024-06-01', isNew: false },
    { title: 'Winter event', date: '2024-01-01', isNew: false },
    { title: 'News', date: '', isNew: false },
  ]);
  await openCard(page, 2);
  assert.equal(await textOf(page, '#news-modal-title'), 'Summer <b>patch</b> & fixes');
  assert.equal(await textOf(page, '#news-modal-date'), '2024-06-01');
  assert.equal(await textOf(page, '#news-modal-body .news-item .news-item-body'), 'June');

  // Clicks on the dialog itself keep it open; the darkened backdrop closes it.
  await page.click('#news-modal-body');
  await page.click('#news-modal-title');
  assert.equal(await page.getAttribute('#news-modal-overlay', 'aria-hidden'), 'false');
  await page.mouse.click(5, 5);
  await waitForClass(page, '#news-modal-overlay', 'visible', false);
  assert.equal(await page.getAttribute('#news-modal-overlay', 'aria-hidden'), 'true');

  await openCard(page, 4);
  assert.equal(await textOf(page, '#news-modal-title'), 'News');
  assert.equal(await textOf(page, '#news-modal-body'), 'No date');
  await closeDialog(page);
});

test('news bodies keep their formatting and lose anything that runs script', async () => {
  const body = '<h3 class="news-subheading">Patch notes</h3>'
    + '<p><b>Bold</b> and <a href="https://frostmarch.example/notes">a link</a></p>'
    + '<script>window.__newsRan = "script"</script>'
    + '<img src="missing.png" onerror="window.__newsRan = \'onerror\'">'
    + '<a id="bad" href="javascript:window.__newsRan = \'link\'">bad link</a>'
    + '<p onclick="window.__newsRan = \'click\'">click me</p>';
  const page = await showNews(JSON.stringify([{ title: 'Notes', date: '2025-01-01', body }]));
  await openCard(page, 0);
  const shown = await page.$eval('#news-modal-body .news-item-body', (el) => ({
    heading: el.querySelector('.news-subheading')?.textContent,
    bold: el.querySelector('b')?.textContent,
    link: el.querySelector('a[href^="https:"]')?.getAttribute('href'),
    scripts: el.querySelectorAll('script').length,
    handlers: [...el.querySelectorAll('*')].filter((e) => [...e.attributes].some((a) => a.name.startsWith('on'))).length,
    badHref: el.querySelector('#bad, a:not([href^="https:"])')?.getAttribute('href') ?? null,
  }));
  assert.deepEqual(shown, {
    heading: 'Patch notes', bold: 'Bold', link: 'https://frostmarch.example/notes', scripts: 0, handlers: 0, badHref: null,
  });
  await page.click('#news-modal-body p >> text=click me');
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => window.__newsRan ?? null), null);
  await closeDialog(page);
});

test('news bodies lose forms, controls, embedded content and styles, so a click stays on the page', async () => {
  const body = '<p class="intro"><b>Bold</b> and <a href="https://frostmarch.example/notes">a link</a></p>'
    + '<form action="http://127.0.0.1:9/x.html"><input name="q"><textarea></textarea><select><option>1</option></select>'
    + '<button style="position:fixed;inset:0;width:100vw;height:100vh;z-index:99999">Read more</button></form>'
    + '<iframe src="http://127.0.0.1:9/frame.html"></iframe><object data="x.swf"></object><embed src="x.swf">'
    + '<style>a { position: fixed; inset: 0; }</style>'
    + '<a id="stretched" href="https://frostmarch.example/" style="position:fixed;inset:0">stretched</a>';
  const page = await showNews(JSON.stringify([{ title: 'Trap', date: '2025-01-01', body }]));
  const address = page.url();
  await openCard(page, 0);
  const shown = await page.$eval('#news-modal-body .news-item-body', (el) => ({
    bold: el.querySelector('b')?.textContent,
    link: el.querySelector('a[href="https://frostmarch.example/notes"]')?.textContent,
    intro: el.querySelectorAll('p.intro').length,
    removed: el.querySelectorAll('form, input, button, textarea, select, iframe, object, embed, style').length,
    styled: el.querySelectorAll('[style]').length,
  }));
  assert.deepEqual(shown, { bold: 'Bold', link: 'a link', intro: 1, removed: 0, styled: 0 });
  // Where the full-window button would have been: the dialog stays open and the page stays put.
  await page.mouse.click(640, 400);
  await page.waitForTimeout(300);
  assert.equal(page.url(), address);
  await closeDialog(page);
});
