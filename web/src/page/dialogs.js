// Modal dialogs: while one is open the page behind it is inert, keyboard focus moves into the
// dialog and Tab wraps inside it; Escape closes it where closing is allowed; closing hands focus
// back to the element that opened it.

import { $, setShown } from './dom.js';

const FOCUSABLE = 'a[href], button:not([disabled]), select:not([disabled]), input:not([disabled]), '
  + 'textarea:not([disabled]), summary, [tabindex]:not([tabindex="-1"])';

// The open dialogs, the last one on top: { overlay, opener, onEscape }.
const openDialogs = [];

function topDialog() {
  return openDialogs[openDialogs.length - 1] || null;
}

function focusableIn(overlay) {
  return [...overlay.querySelectorAll(FOCUSABLE)].filter((el) => el.getClientRects().length > 0);
}

// The page behind the dialogs takes no focus, clicks or screen-reader reading while one is open.
function updateInertBackground() {
  const overlays = new Set(openDialogs.map((d) => d.overlay));
  for (const child of $('app').children) {
    child.inert = openDialogs.length > 0 && !overlays.has(child);
  }
  for (const d of openDialogs) d.overlay.inert = d !== topDialog();
}

function focusFirstIn(overlay) {
  const dialog = overlay.querySelector('[role="dialog"]');
  const target = focusableIn(overlay)[0] || dialog;
  if (target === dialog) dialog.tabIndex = -1;
  target.focus();
}

// onEscape: what Escape does (usually the dialog's close), or null where it may not be closed.
export function openDialog(overlay, { onEscape = null } = {}) {
  if (openDialogs.some((d) => d.overlay === overlay)) {
    setDialogEscape(overlay, onEscape);
    return;
  }
  const opener = document.activeElement && document.activeElement !== document.body ? document.activeElement : null;
  openDialogs.push({ overlay, opener, onEscape });
  setShown(overlay, true);
  updateInertBackground();
  focusFirstIn(overlay);
}

// Lets Escape close (or not) a dialog that is already open, as its state changes.
export function setDialogEscape(overlay, onEscape) {
  const entry = openDialogs.find((d) => d.overlay === overlay);
  if (entry) entry.onEscape = onEscape;
}

export function closeDialog(overlay) {
  const index = openDialogs.findIndex((d) => d.overlay === overlay);
  setShown(overlay, false);
  if (index < 0) return;
  const [{ opener }] = openDialogs.splice(index, 1);
  overlay.inert = false;
  updateInertBackground();
  if (opener && opener.isConnected && !opener.closest('[inert]') && opener.getClientRects().length > 0) {
    opener.focus();
  } else if (topDialog()) {
    focusFirstIn(topDialog().overlay);
  }
}

// Tab and Shift+Tab go round the dialog's controls; Escape asks the dialog to close.
function onDialogKeydown(event) {
  const dialog = topDialog();
  if (!dialog) return;
  if (event.key === 'Escape') {
    if (dialog.onEscape) {
      event.preventDefault();
      dialog.onEscape();
    }
    return;
  }
  if (event.key !== 'Tab') return;
  const controls = focusableIn(dialog.overlay);
  if (controls.length === 0) {
    event.preventDefault();
    return;
  }
  const first = controls[0];
  const last = controls[controls.length - 1];
  const inside = dialog.overlay.contains(document.activeElement);
  if (event.shiftKey && (document.activeElement === first || !inside)) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && (document.activeElement === last || !inside)) {
    event.preventDefault();
    first.focus();
  }
}

document.addEventListener('keydown', onDialogKeydown);
