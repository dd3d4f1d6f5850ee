// The page's entry: the build bundles this module and everything it imports into the one script
// the launcher embeds. Each area of the page sets itself up when its module is first evaluated,
// in the order of the imports below (a module's own imports first); the start-up runs last.

import './dialogs.js';
import './look.js';
import './progress.js';
import './info.js';
import './failures.js';
import './links.js';
import './patches.js';
import './client-download.js';
import './news.js';
import './settings.js';
import './repair.js';
import './game-cache.js';
import './diagnostics.js';
import './browser-window.js';
import './launcher-update.js';
import { startLauncher } from './startup.js';

startLauncher();
