// What the two progress displays (client download, patches) share: every event updates a
// display's state and the DOM follows once per animation frame, and once a second the speed
// text of one display is worked out from the bytes its transfer has reached over the last few
// seconds, with the time left when the total is known.

import { $ } from './dom.js';

// In the order the speed timer looks at them: each second only the first display that shows a
// transfer is sampled.
const progressDisplays = [];
let progressFrameRequested = false;

// The speed is the average over this much of the recent past; a second without progress shows 0.
const SPEED_WINDOW_MS = 5000;

// ids: the elements section, text, bar and speed, and optionally figures (sizes and time left);
// ariaHidden: whether the section mirrors its visibility in aria-hidden; sampledFirst: whether the
// speed timer prefers this display.
export function makeProgressDisplay(ids, { sampledFirst = false } = {}) {
  const display = {
    ids,
    shown: false,
    percent: 0,
    text: '',
    speed: '',
    figures: '',
    rendered: null,
    transferredBytes: null, // of the last progress event; null when there is none
    totalBytes: 0, // of the transfer, 0 when unknown
    part: null, // { bytes, total } of the file among several that the figures show, or null
    speedSamples: [], // { bytes, time } of the recent speed samples, oldest first
  };
  if (sampledFirst) progressDisplays.unshift(display);
  else progressDisplays.push(display);
  return display;
}

function renderProgressDisplay(display) {
  const last = display.rendered || {};
  const { ids } = display;
  if (last.shown !== display.shown) {
    $(ids.section).classList.toggle('visible', display.shown);
    if (ids.ariaHidden) $(ids.section).setAttribute('aria-hidden', display.shown ? 'false' : 'true');
  }
  if (last.percent !== display.percent) {
    $(ids.bar).style.width = display.percent + '%';
    $(ids.bar).parentElement.setAttribute('aria-valuenow', String(Math.round(display.percent)));
  }
  if (last.text !== display.text) $(ids.text).textContent = display.text;
  if (last.speed !== display.speed) $(ids.speed).textContent = display.speed;
  if (ids.figures && last.figures !== display.figures) $(ids.figures).textContent = display.figures;
  display.rendered = {
    shown: display.shown, percent: display.percent, text: display.text, speed: display.speed, figures: display.figures,
  };
}

function scheduleProgressRender() {
  if (progressFrameRequested) return;
  progressFrameRequested = true;
  requestAnimationFrame(() => {
    progressFrameRequested = false;
    progressDisplays.forEach(renderProgressDisplay);
  });
}

export function showDisplay(display, percent, text) {
  display.shown = true;
  display.percent = Math.min(100, Math.max(0, Number(percent) || 0));
  if (text) {
    display.text = text;
  } else {
    display.text = percent >= 100 ? 'Done.' : '';
  }
  scheduleProgressRender();
}

// The end of a transfer: the bar full, `text`, and no speed, sizes or time left any more.
export function showFinished(display, text) {
  forgetTransfer(display);
  display.speed = '';
  display.figures = '';
  showDisplay(display, 100, text);
}

export function resetDisplay(display) {
  display.shown = false;
  display.percent = 0;
  display.text = '';
  display.speed = '';
  display.figures = '';
  scheduleProgressRender();
}

export function setFigures(display, figures) {
  display.figures = figures;
  scheduleProgressRender();
}

// bytes: all bytes of the transfer so far, on which the speed is measured; total: what they add up
// to, 0 when unknown. part: { bytes, total } of the one file among several whose sizes and time
// left the figures show instead, or null.
export function noteTransferredBytes(display, bytes, total = 0, part = null) {
  display.transferredBytes = bytes;
  display.totalBytes = total;
  display.part = part;
}

// Forgets the transfer and its speed samples; the speed text keeps its last value.
export function forgetTransfer(display) {
  display.transferredBytes = null;
  display.totalBytes = 0;
  display.part = null;
  display.speedSamples = [];
}

export function formatSize(bytes) {
  if (bytes >= 1073741824) return (bytes / 1073741824).toFixed(2) + ' GB';
  if (bytes >= 1048576) return (bytes / 1048576).toFixed(1) + ' MB';
  if (bytes >= 1024) return (bytes / 1024).toFixed(1) + ' KB';
  return Math.round(bytes) + ' B';
}

function formatTimeLeft(seconds) {
  if (seconds < 60) return 'less than a minute left';
  const minutes = Math.round(seconds / 60);
  if (minutes < 60) return 'about ' + minutes + ' min left';
  const hours = Math.floor(minutes / 60);
  return 'about ' + hours + ' h ' + (minutes % 60) + ' min left';
}

export function formatSpeed(bytesPerSecond) {
  return formatSize(bytesPerSecond) + '/s';
}

// The sizes and, while bytes arrive, the time left at the given rate.
function transferFigures(display, rate) {
  const { bytes: done, total } = display.part || { bytes: display.transferredBytes, total: display.totalBytes };
  if (!(total > 0)) return formatSize(done) + ' downloaded';
  let figures = formatSize(done) + ' of ' + formatSize(total);
  if (rate > 0 && total > done) figures += ' · ' + formatTimeLeft((total - done) / rate) + (display.part ? ' for this file' : '');
  return figures;
}

// The first sample after a (re)start only takes the snapshot. A transfer that starts over from
// zero begins a new window rather than showing a negative rate.
function sampleSpeed(display, now) {
  const bytesNow = display.transferredBytes;
  const samples = display.speedSamples;
  const previous = samples[samples.length - 1];
  if (previous && bytesNow < previous.bytes) samples.length = 0;
  samples.push({ bytes: bytesNow, time: now });
  while (samples.length > 2 && now - samples[1].time >= SPEED_WINDOW_MS) samples.shift();
  if (samples.length < 2) return;
  const oldest = samples[0];
  const stalled = bytesNow === samples[samples.length - 2].bytes;
  const rate = stalled || now <= oldest.time ? 0 : (bytesNow - oldest.bytes) / ((now - oldest.time) / 1000);
  display.speed = formatSpeed(rate);
  if (display.ids.figures) display.figures = transferFigures(display, rate);
  scheduleProgressRender();
}

// Samples are taken whether or not a new event came, so a stalled transfer shows 0 B/s.
function speedTick() {
  const display = progressDisplays.find((d) => d.shown && d.transferredBytes !== null);
  if (display) sampleSpeed(display, Date.now());
}

setInterval(speedTick, 1000);
