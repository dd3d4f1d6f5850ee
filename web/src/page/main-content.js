// The main content of the page: shown at start-up, hidden while a newer launcher's dialog takes
// its place, and where keyboard focus goes first once it is there.

import { $ } from './dom.js';

export function setMainContentShown(shown) {
  document.querySelectorAll('.main-content').forEach((el) => el.classList.toggle('visible', shown));
}

export function showMainContent() {
  setMainContentShown(true);
}

// Keyboard focus on what the player most likely wants next: the download while the game is not
// installed, else the launch or update button.
export function focusMainAction() {
  const candidates = [$('btn-download-client'), $('btn-launch-or-update')];
  const target = candidates.find((btn) => !btn.disabled && btn.getClientRects().length > 0);
  if (target) target.focus();
}
