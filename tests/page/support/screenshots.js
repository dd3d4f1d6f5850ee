'use strict';
// Screenshots for a person to look at: FROSTMARCH_SCREENSHOT_DIR, by default build/page-screenshots.
const fs = require('node:fs');
const path = require('node:path');

const SHOTS = process.env.FROSTMARCH_SCREENSHOT_DIR || path.resolve(__dirname, '../../../build/page-screenshots');

async function screenshot(page, name) {
  fs.mkdirSync(SHOTS, { recursive: true });
  const { width, height } = page.viewportSize();
  await page.screenshot({ path: path.join(SHOTS, `${name}-${width}x${height}.png`) });
}

module.exports = { screenshot };
