// What the two progress displays (client download, patches) share: every event updates a
// display's state and the DOM follows once per animation frame, and once a second the speed
// text of one display is worked out from the bytes its transfer has reached.

/* global $ */
/* exported makeProgressDisplay, showDisplay, resetDisplay, noteTransferredBytes, forgetTransfer */

// In the order the speed timer looks at them: each second only the first display that shows a
// transfer is sampled.
const _progressDisplays = [];
let _progressFrameRequested = false;

// ids: the elements section, text, bar and speed; ariaHidden: whether the section mirrors its
// visibility in aria-hidden; sampledFirst: whether the speed timer prefers this display.
function makeProgressDisplay(ids, { sampledFirst = false } = {}) {
  const display = {
    ids,
    shown: false,
    percent: 0,
    text: '',
    speed: '',
    rendered: null,
    transferredBytes: null, // of the last progress event; null when there is none
    speedSnapshot: null, // { bytes, time } of the previous speed sample
  };
  if (sampledFirst) _progressDisplays.unshift(display);
  else _progressDisplays.push(display);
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
  display.rendered = {
    shown: display.shown, percent: display.percent, text: display.text, speed: display.speed,
  };
}

function scheduleProgressRender() {
  if (_progressFrameRequested) return;
  _progressFrameRequested = true;
  requestAnimationFrame(() => {
    _progressFrameRequested = false;
    _progressDisplays.forEach(renderProgressDisplay);
  });
}

function showDisplay(display, percent, text) {
  display.shown = true;
  display.percent = Math.min(100, Math.max(0, Number(percent) || 0));
  if (text) {
    display.text = text;
  } else {
    display.text = percent >= 100 ? 'Done.' : '';
  }
  scheduleProgressRender();
}

function resetDisplay(display) {
  display.shown = false;
  display.percent = 0;
  display.text = '';
  display.speed = '';
  scheduleProgressRender();
}

function noteTransferredBytes(display, bytes) {
  display.transferredBytes = bytes;
}

// Forgets the transfer and its speed sample; the speed text keeps its last value.
function forgetTransfer(display) {
  display.transferredBytes = null;
  display.speedSnapshot = null;
}

function formatSpeed(bytesPerSecond) {
  if (bytesPerSecond >= 1048576) return (bytesPerSecond / 1048576).toFixed(1) + ' MB/s';
  if (bytesPerSecond >= 1024) return (bytesPerSecond / 1024).toFixed(1) + ' KB/s';
  return Math.round(bytesPerSecond) + ' B/s';
}

// The first sample after a (re)start only takes the snapshot.
function sampleSpeed(display, now) {
  const snapshot = display.speedSnapshot;
  const bytesNow = display.transferredBytes;
  if (snapshot && now - snapshot.time > 0) {
    // A transfer that starts over from zero must not show a negative rate.
    const rate = Math.max(0, bytesNow - snapshot.bytes) / ((now - snapshot.time) / 1000);
    display.speed = formatSpeed(rate);
    scheduleProgressRender();
  }
  display.speedSnapshot = { bytes: bytesNow, time: now };
}

// Samples are taken whether or not a new event came, so a stalled transfer shows 0 B/s.
function speedTick() {
  const display = _progressDisplays.find((d) => d.shown && d.transferredBytes !== null);
  if (display) sampleSpeed(display, Date.now());
}

setInterval(speedTick, 1000);
