'use strict';
// ESLint over the page's scripts and the JavaScript that tests and measures it. The page's scripts
// are plain browser scripts joined into one (web/bundles.json): each names what it takes from the
// others in a /* global */ comment and what it offers them in an /* exported */ comment.
const js = require('@eslint/js');
const globals = require('globals');

module.exports = [
  { ignores: ['build*/**', 'node_modules/**'] },
  js.configs.recommended,
  {
    files: ['web/**/*.js'],
    languageOptions: { sourceType: 'script', globals: globals.browser },
  },
  {
    // Node programs whose page.evaluate() callbacks run in the browser.
    files: ['eslint.config.js', 'tests/**/*.js', 'bench/**/*.js', 'scripts/page-shots'],
    languageOptions: { sourceType: 'commonjs', globals: { ...globals.node, ...globals.browser } },
  },
];
