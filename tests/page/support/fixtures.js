'use strict';
// Small CDN fixtures: incompressible file contents, a client archive, digests.
const crypto = require('node:crypto');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

function randomBytes(size) {
  return crypto.randomBytes(size);
}

function sha256(buffer) {
  return crypto.createHash('sha256').update(buffer).digest('hex');
}

// A ZIP archive (entries stored, as the game's data files are) holding `files`.
function makeZip(files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'frostmarch-zip-'));
  try {
    for (const [rel, content] of Object.entries(files)) {
      fs.mkdirSync(path.dirname(path.join(dir, 'src', rel)), { recursive: true });
      fs.writeFileSync(path.join(dir, 'src', rel), content);
    }
    execFileSync('zip', ['-q', '-0', '-r', path.join(dir, 'out.zip'), '.'], { cwd: path.join(dir, 'src') });
    return fs.readFileSync(path.join(dir, 'out.zip'));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The CDN files of a full client: descriptor and archive.
function clientOnCdn(archiveFiles) {
  const archive = makeZip(archiveFiles);
  return {
    'client/client.json': JSON.stringify({ file: 'client/client.zip', sizeBytes: archive.length, sha256: sha256(archive) }),
    'client/client.zip': archive,
  };
}

module.exports = { randomBytes, sha256, makeZip, clientOnCdn };
