// News: the card grid of the news panel, made from the news document (a JSON list of items or
// plain text), and the news dialog that shows one item.

import DOMPurify from 'dompurify';
import { COMMANDS } from './names.js';
import { $, escapeHtml, closeOnBackdrop } from './dom.js';
import { invoke } from './bridge.js';
import { openDialog, closeDialog } from './dialogs.js';
import { openInBrowser } from './links.js';

const NEWS_IMAGE = 'src/images/news/news1.png';
const NEW_BADGE_WINDOW_MS = 14 * 24 * 60 * 60 * 1000;

// What the news dialog shows: null, { plain: text } or { items: sortedList }.
let newsSource = null;

function memberText(item, key) {
  const value = item[key];
  return value == null ? '' : String(value).trim();
}

function newsTitle(item) {
  return memberText(item, 'title') || 'News';
}

function newsTime(item) {
  if (item.date == null) return 0;
  return Date.parse(String(item.date).trim());
}

function sortNewsItemsNewestFirst(items) {
  return items.slice().sort((a, b) => {
    const ta = newsTime(a);
    const tb = newsTime(b);
    if (Number.isNaN(ta) || Number.isNaN(tb)) return 0;
    return tb - ta;
  });
}

function isNewsItemNew(date) {
  const text = date == null ? '' : String(date).trim();
  if (text === '') return false;
  const time = Date.parse(text);
  if (Number.isNaN(time)) return false;
  return Date.now() - time <= NEW_BADGE_WINDOW_MS;
}

function newsCardHtml(attributes, title, date, isNew) {
  return '<div class="news-card" ' + attributes + ' role="button" tabindex="0">'
    + '<img class="news-card-img" src="' + NEWS_IMAGE + '" alt="">'
    + (isNew ? '<span class="news-card-badge">New</span>' : '')
    + '<div class="news-card-title">' + escapeHtml(title) + '</div>'
    + '<div class="news-card-date">' + escapeHtml(date) + '</div>'
    + '</div>';
}

function renderPlainNews(grid, text) {
  newsSource = { plain: text };
  grid.innerHTML = newsCardHtml('data-plain="1"', 'News', '', false);
}

// Returns whether cards were made.
function renderNewsContent(raw) {
  newsSource = null;
  if (raw == null || String(raw).trim() === '') return false;
  const text = String(raw);
  const trimmed = text.trim();
  const grid = $('news-grid');
  grid.replaceChildren();

  if (!trimmed.startsWith('[')) {
    renderPlainNews(grid, trimmed);
  } else {
    let items;
    try {
      items = JSON.parse(trimmed);
    } catch {
      items = null;
    }
    if (!Array.isArray(items)) {
      renderPlainNews(grid, text);
    } else if (items.length === 0) {
      return false;
    } else {
      try {
        const sorted = sortNewsItemsNewestFirst(items);
        grid.innerHTML = sorted.map((item, index) => {
          const date = memberText(item, 'date');
          return newsCardHtml('data-index="' + index + '"', newsTitle(item), date, isNewsItemNew(date));
        }).join('');
        newsSource = { items: sorted };
      } catch {
        // A null element cannot be shown as an item: show the document as it is.
        renderPlainNews(grid, text);
      }
    }
  }

  grid.classList.remove('hidden');
  $('news').classList.add('hidden');
  return true;
}

function showNewsMessage(message) {
  const news = $('news');
  news.textContent = message;
  news.classList.add('empty');
  news.classList.remove('hidden');
  $('news-grid').classList.add('hidden');
}

export async function loadNews() {
  let raw;
  try {
    raw = await invoke(COMMANDS.getNews);
  } catch (err) {
    console.error(COMMANDS.getNews + ' failed:', err);
    showNewsMessage('Could not load news.');
    return;
  }
  if (renderNewsContent(raw)) {
    $('news').classList.remove('empty');
  } else {
    showNewsMessage('No news at the moment.');
  }
}

// News authors write paragraphs, bold text, links and headings. Controls and embedded content
// could submit or cover the page, and style attributes could stretch a link over the whole window,
// so those go along with everything that runs script.
// tools/cdn/news_body_check.hpp keeps the same list for the operator tool.
const NEWS_BODY_FORBIDDEN_TAGS = ['form', 'input', 'button', 'textarea', 'select', 'iframe', 'object', 'embed', 'style'];

function sanitizeNewsBody(html) {
  if (DOMPurify.isSupported) {
    return DOMPurify.sanitize(html, { FORBID_TAGS: NEWS_BODY_FORBIDDEN_TAGS, FORBID_ATTR: ['style'] });
  }
  return escapeHtml(html);
}

function openNewsModal(index) {
  if (!newsSource) return;
  const body = $('news-modal-body');
  if (newsSource.items) {
    const item = newsSource.items[index === undefined ? 0 : index];
    if (item == null) return;
    $('news-modal-title').textContent = newsTitle(item);
    $('news-modal-date').textContent = memberText(item, 'date');
    const article = document.createElement('article');
    article.className = 'news-item';
    const content = document.createElement('div');
    content.className = 'news-item-body';
    content.innerHTML = sanitizeNewsBody(memberText(item, 'body'));
    article.appendChild(content);
    body.replaceChildren(article);
  } else {
    $('news-modal-title').textContent = 'News';
    $('news-modal-date').textContent = '';
    const content = document.createElement('div');
    content.className = 'news-item-body plain';
    content.innerHTML = escapeHtml(newsSource.plain);
    body.replaceChildren(content);
  }
  body.scrollTop = 0;
  openDialog($('news-modal-overlay'), { onEscape: closeNewsModal });
}

function closeNewsModal() {
  closeDialog($('news-modal-overlay'));
}

function onNewsGridActivate(event) {
  const card = event.target.closest('.news-card');
  if (!card) return;
  if (event.type === 'keydown') {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
  }
  openNewsModal(card.dataset.index === undefined ? undefined : Number(card.dataset.index));
}

// Links in a news body open in the system browser; the launcher window keeps its page.
function onNewsBodyClick(event) {
  const link = event.target.closest('a[href]');
  if (!link) return;
  event.preventDefault();
  const url = link.href;
  if (/^https?:\/\//.test(url)) openInBrowser(url);
}

$('news-grid').addEventListener('click', onNewsGridActivate);
$('news-grid').addEventListener('keydown', onNewsGridActivate);
$('news-modal-body').addEventListener('click', onNewsBodyClick);
$('news-modal-close').addEventListener('click', closeNewsModal);
closeOnBackdrop($('news-modal-overlay'), closeNewsModal);
