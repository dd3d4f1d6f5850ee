// The website and bug-report buttons in the top-right corner, and opening an address in the
// system browser (news links use it too).

/* global COMMANDS, $, invoke, showFailure, onInfo */
/* exported openInBrowser */

const BUILTIN_WEBSITE_URL = 'https://frostmarch.example/';
const BUILTIN_BUG_REPORT_URL = BUILTIN_WEBSITE_URL + 'bug_tracker';

let _websiteUrl = BUILTIN_WEBSITE_URL;
let _bugReportUrl = BUILTIN_BUG_REPORT_URL;

function openInBrowser(url) {
  invoke(COMMANDS.openBrowserUrl, { url }).catch((err) => showFailure('link', err));
}

onInfo((info) => {
  _websiteUrl = info.website_url ? String(info.website_url) : BUILTIN_WEBSITE_URL;
  _bugReportUrl = info.bug_report_url ? String(info.bug_report_url) : BUILTIN_BUG_REPORT_URL;
});

$('btn-website').addEventListener('click', () => openInBrowser(_websiteUrl));
$('btn-bugreport').addEventListener('click', () => openInBrowser(_bugReportUrl));
