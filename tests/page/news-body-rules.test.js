'use strict';
// The operator tool names what the page strips from a news body before it is published: both
// sides forbid the same elements.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const ROOT = path.resolve(__dirname, '../..');

function listIn(file, pattern) {
  const match = fs.readFileSync(path.join(ROOT, file), 'utf8').match(pattern);
  assert.ok(match, `the forbidden element list in ${file}`);
  return [...match[1].matchAll(/['"]([a-z]+)['"]/g)].map((m) => m[1]).sort();
}

test('the page and the operator tool forbid the same elements in news bodies', () => {
  const page = listIn('web/src/page/news.js', /NEWS_BODY_FORBIDDEN_TAGS = \[([^\]]*)\]/);
  const tool = listIn('tools/cdn/news_body_check.hpp', /kNewsBodyForbiddenTags\{([^}]*)\}/);
  assert.ok(page.length > 0);
  assert.deepEqual(tool, page);
});
