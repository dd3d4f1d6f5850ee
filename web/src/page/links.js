// The website and bug-report buttons in the top-right corner, and opening an address in the
// system browser (news links use it too).

import { COMMANDS } from './names.js';
import { $ } from './dom.js';
import { invoke } from './bridge.js';
import { showFailure } from './failures.js';
import { onInfo } from './info.js';

const BUILTIN_WEBSITE_URL = 'https://frostmarch.example/';
const BUILTIN_BUG_REPORT_URL = BUILTIN_WEBSITE_URL + 'bug_tracker';

let websiteUrl = BUILTIN_WEBSITE_URL;
let bugReportUrl = BUILTIN_BUG_REPORT_URL;

export function openInBrowser(url) {
  invoke(COMMANDS.openBrowserUrl, { url }).catch((err) => showFailure('link', err));
}

onInfo((info) => {
  websiteUrl = info.website_url ? String(info.website_url) : BUILTIN_WEBSITE_URL;
  bugReportUrl = info.bug_report_url ? String(info.bug_report_url) : BUILTIN_BUG_REPORT_URL;
});

$('btn-website').addEventListener('click', () => openInBrowser(websiteUrl));
$('btn-bugreport').addEventListener('click', () => openInBrowser(bugReportUrl));
