'use strict';
// The page's made files exactly as the build embeds them: the script bundled from the page's
// modules with the build's own options (web/bundle-page.js), and for each key of web/bundles.json
// its files in order with a newline between them.
const esbuild = require('esbuild');
const fs = require('node:fs');
const path = require('node:path');
const { BUNDLE_OPTIONS, PAGE_DIR, PAGE_ENTRY } = require('../../../web/bundle-page');

const WEB = path.resolve(__dirname, '../../../web');
const JOINED = JSON.parse(fs.readFileSync(path.join(WEB, 'bundles.json'), 'utf8'));
const PAGE_SCRIPT_KEY = '/src/main.js';

// The page script, once per set of page functions asked for.
const pageScripts = new Map();

// pageFunctions: { NAME: 'MODULE.js' } of functions a test calls inside the page; the bundle then
// also sets window.NAME to the function that web/src/page/MODULE.js exports, after the page has
// started as it always does. Without any, the script is the build's to the byte.
function pageScript(pageFunctions = {}) {
  const key = JSON.stringify(pageFunctions);
  if (!pageScripts.has(key)) {
    const names = Object.entries(pageFunctions);
    const entry = names.length === 0 ? { entryPoints: [PAGE_ENTRY] } : {
      stdin: {
        contents: [
          `import './${path.basename(PAGE_ENTRY)}';`,
          ...names.map(([name, module]) => `import { ${name} } from './${module}';`),
          `Object.assign(window, { ${names.map(([name]) => name).join(', ')} });`,
        ].join('\n'),
        resolveDir: PAGE_DIR,
        sourcefile: 'page-functions-for-tests.js',
      },
    };
    const result = esbuild.buildSync({ ...BUNDLE_OPTIONS, ...entry, absWorkingDir: path.dirname(WEB) });
    pageScripts.set(key, Buffer.from(result.outputFiles[0].contents));
  }
  return pageScripts.get(key);
}

// The bytes for an asset key such as "/src/main.js", or null when the build embeds no made file
// under it.
function bundle(key, pageFunctions = {}) {
  if (key === PAGE_SCRIPT_KEY) return pageScript(pageFunctions);
  const files = JOINED[key];
  if (!files) return null;
  const parts = [];
  files.forEach((file, index) => {
    if (index > 0) parts.push(Buffer.from('\n'));
    parts.push(fs.readFileSync(path.join(WEB, file)));
  });
  return Buffer.concat(parts);
}

module.exports = { bundle, pageScript };
