'use strict';
// Build step: bundles the page's modules (web/src/page/main.js and everything it imports, DOMPurify
// from node_modules among them) with esbuild into the one script the launcher embeds as
// /src/main.js. The page tests bundle the same modules with the same options.
//
//   node web/bundle-page.js OUT.js DEPFILE
//
// DEPFILE lists every file the bundle was made from, so the build makes it again when one changes.
const esbuild = require('esbuild');
const fs = require('node:fs');
const path = require('node:path');

const PAGE_DIR = path.join(__dirname, 'src/page');
const PAGE_ENTRY = path.join(PAGE_DIR, 'main.js');

// index.html loads the script without type="module", so the bundle is one function that runs at
// once, with no module loader left. The targets are the oldest engines that show the page: Debian
// 12 first shipped WebKitGTK 2.40, which runs what Safari 16 runs (its updates bring newer ones);
// WebView2 and Chromium follow Chrome, and every runtime on Windows 10 is newer than Chrome 109.
// Names stay as written and the text keeps its UTF-8, so the embedded script reads as its sources.
const BUNDLE_OPTIONS = Object.freeze({
  bundle: true,
  format: 'iife',
  platform: 'browser',
  target: ['chrome109', 'edge109', 'safari16'],
  charset: 'utf8',
  write: false,
});

function escapeForDepfile(file) {
  return file.replace(/([ #])/g, '\\$1').replace(/\$/g, '$$$$');
}

// The Make rule Ninja reads: the script depends on each file esbuild read.
function depfileText(output, metafile, workingDir) {
  const inputs = Object.keys(metafile.inputs).map((input) => path.resolve(workingDir, input));
  return [escapeForDepfile(output) + ':', ...inputs.map(escapeForDepfile)].join(' \\\n  ') + '\n';
}

function main([output, depfile]) {
  if (!output || !depfile) {
    console.error('usage: node web/bundle-page.js OUT.js DEPFILE');
    return 2;
  }
  const workingDir = path.resolve(__dirname, '..');
  let result;
  try {
    result = esbuild.buildSync({
      ...BUNDLE_OPTIONS,
      entryPoints: [PAGE_ENTRY],
      outfile: output,
      absWorkingDir: workingDir,
      metafile: true,
      logLevel: 'warning',
    });
  } catch {
    return 1;  // esbuild has printed what is wrong, with the file and line
  }
  fs.writeFileSync(output, result.outputFiles[0].contents);
  fs.writeFileSync(depfile, depfileText(path.resolve(output), result.metafile, workingDir));
  return 0;
}

if (require.main === module) process.exitCode = main(process.argv.slice(2));

module.exports = { BUNDLE_OPTIONS, PAGE_DIR, PAGE_ENTRY };
