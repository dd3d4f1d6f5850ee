'use strict';
// A paused page clock: timers fire only when the test runs them. Call before the page loads.

// Pauses the page's clock at `time`. An installed clock runs on until it is paused, and pausing at
// a moment it has already passed fails, so it starts a minute earlier.
async function pauseClockAt(page, time) {
  await page.clock.install({ time: new Date(time.getTime() - 60000) });
  await page.clock.pauseAt(time);
}

module.exports = { pauseClockAt };
