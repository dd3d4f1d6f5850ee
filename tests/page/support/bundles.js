'use strict';
// The page's joined files exactly as the build embeds them: for each key of web/bundles.json,
// its files in order with a newline between them.
const fs = require('node:fs');
const path = require('node:path');

const WEB = path.resolve(__dirname, '../../../web');
const BUNDLES = JSON.parse(fs.readFileSync(path.join(WEB, 'bundles.json'), 'utf8'));

// The joined bytes for an asset key such as "/src/main.js", or null when it is no bundle.
function bundle(key) {
  const files = BUNDLES[key];
  if (!files) return null;
  const parts = [];
  files.forEach((file, index) => {
    if (index > 0) parts.push(Buffer.from('\n'));
    parts.push(fs.readFileSync(path.join(WEB, file)));
  });
  return Buffer.concat(parts);
}

module.exports = { bundle };
