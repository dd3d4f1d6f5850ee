'use strict';
// ESLint over the page's modules and scripts and the JavaScript that builds, tests and measures the
// page. The page's modules name what they take from each other in import statements, which the
// bundle step checks against what each module exports (web/bundle-page.js).
const js = require('@eslint/js');
const globals = require('globals');

module.exports = [
  { ignores: ['build*/**', 'node_modules/**'] },
  js.configs.recommended,
  {
    // The page's modules, bundled into one script at build time.
    files: ['web/src/**/*.js'],
    languageOptions: { sourceType: 'module', globals: globals.browser },
  },
  {
    // The bridge scripts each shell puts in front of the page as they are.
    files: ['web/bridge/**/*.js'],
    languageOptions: { sourceType: 'script', globals: globals.browser },
  },
  {
    files: ['web/bundle-page.js'],
    languageOptions: { sourceType: 'commonjs', globals: globals.node },
  },
  {
    // Node programs whose page.evaluate() callbacks run in the browser.
    files: ['eslint.config.js', 'tests/**/*.js', 'bench/**/*.js', 'scripts/page-shots'],
    languageOptions: { sourceType: 'commonjs', globals: { ...globals.node, ...globals.browser } },
  },
];
