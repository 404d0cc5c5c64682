// harness_test.mjs - the harness itself and the browser it drives: the server
// (files, a missing or replaced file, no way out of its folder, its caching
// headers and validators), WebGL 1 and 2
// on SwiftShader, an audio context that runs without a gesture, keys, clicks,
// the console, and a screenshot whose pixels are the canvas's.
import assert from 'node:assert/strict';
import { promises as fs } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { decodePng, launchBrowser, startServer } from './harness.mjs';

const kPage = `<!doctype html>
<html><head><meta charset="utf-8"><title>harness</title>
<style>body { margin: 0; background: #000; } canvas { display: block; }</style></head>
<body>
<canvas id="gl" width="64" height="48"></canvas>
<button id="press" style="position: absolute; left: 100px; top: 10px;">press</button>
<script>
  window.keys = [];
  window.clicks = 0;
  document.addEventListener('keydown', (e) => window.keys.push(e.key));
  document.getElementById('press').addEventListener('click', () => { window.clicks++; console.log('clicked'); });
  const canvas = document.getElementById('gl');
  const gl = canvas.getContext('webgl', { preserveDrawingBuffer: true });
  gl.clearColor(1, 0.5, 0, 1);
  gl.clear(gl.COLOR_BUFFER_BIT);
  window.webgl2 = !!document.createElement('canvas').getContext('webgl2');
  window.renderer = gl.getParameter(gl.RENDERER);
  const audio = new AudioContext();
  fetch('data/missing.txt').then((r) => { window.missingStatus = r.status; });
  fetch('data/replaced.txt').then((r) => r.text()).then((t) => { window.replaced = t; });
  fetch('../outside.txt').then((r) => { window.outsideStatus = r.status; });
  window.audio = audio;
  console.log('page ready');
</script>
</body></html>
`;

let folder;
let server;
let browser;
let page;

before(async () => {
  const top = await fs.mkdtemp(path.join(os.tmpdir(), 'pel-harness-'));
  folder = path.join(top, 'site');
  await fs.mkdir(path.join(folder, 'data'), { recursive: true });
  await fs.writeFile(path.join(folder, 'index.html'), kPage);
  await fs.writeFile(path.join(folder, 'data', 'missing.txt'), 'here on disk');
  await fs.writeFile(path.join(folder, 'data', 'replaced.txt'), 'on disk');
  await fs.writeFile(path.join(top, 'outside.txt'), 'outside the folder');
  server = await startServer(folder, {
    overrides: { 'data/missing.txt': null, 'data/replaced.txt': Buffer.from('replaced') },
  });
  browser = await launchBrowser();
  page = await browser.open(server.url, { width: 320, height: 200 });
  await page.waitForText('page ready');
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (folder) await fs.rm(path.dirname(folder), { recursive: true, force: true });
});

test('the server answers on 127.0.0.1 with the folder, its overrides, and nothing outside it', async () => {
  assert.match(server.url, /^http:\/\/127\.0\.0\.1:\d+\/$/);
  assert.equal(await page.waitFor(() => window.missingStatus), 404);
  assert.equal(await page.waitFor(() => window.replaced), 'replaced');
  assert.equal(await page.waitFor(() => window.outsideStatus), 404);
  // Raw request paths, as a client that does not tidy them up would send them.
  for (const raw of ['/../outside.txt', '/data/../../outside.txt', '/%2e%2e/outside.txt', '/data/..%2f..%2foutside.txt']) {
    const status = await new Promise((resolve, reject) => {
      http.get({ host: '127.0.0.1', port: server.port, path: raw }, (response) => {
        response.resume();
        resolve(response.statusCode);
      }).on('error', reject);
    });
    assert.equal(status, 404, raw);
  }
  const inside = await new Promise((resolve) => {
    http.get({ host: '127.0.0.1', port: server.port, path: '/data/../index.html' }, (response) => {
      response.resume();
      resolve(response.statusCode);
    });
  });
  assert.equal(inside, 200);
  assert.ok(server.requests.includes('index.html'));
});

// A GET of `where` on the server at `port`: { status, headers }.
const get = (port, where, headers = {}) => new Promise((resolve, reject) => {
  http.get({ host: '127.0.0.1', port, path: where, headers }, (response) => {
    response.resume();
    resolve({ status: response.statusCode, headers: response.headers });
  }).on('error', reject);
});

test('the server says no-store, or with validators an ETag that a request may name to be answered 304', async () => {
  const plain = await get(server.port, '/data/replaced.txt');
  assert.equal(plain.headers['cache-control'], 'no-store');
  assert.equal(plain.headers.etag, undefined);
  const validating = await startServer(folder, { validators: true, overrides: { 'data/replaced.txt': Buffer.from('x') } });
  try {
    for (const file of ['/index.html', '/data/replaced.txt']) {
      const first = await get(validating.port, file);
      assert.equal(first.status, 200, file);
      assert.equal(first.headers['cache-control'], 'no-cache', file);
      assert.match(first.headers.etag, /^".+"$/, file);
      assert.equal((await get(validating.port, file, { 'If-None-Match': first.headers.etag })).status, 304, file);
      assert.equal((await get(validating.port, file, { 'If-None-Match': '"other"' })).status, 200, file);
    }
    assert.deepEqual(validating.answers.map((a) => [a.path, a.status, a.conditional]), [
      ['index.html', 200, false], ['index.html', 304, true], ['index.html', 200, true],
      ['data/replaced.txt', 200, false], ['data/replaced.txt', 304, true], ['data/replaced.txt', 200, true],
    ]);
  } finally {
    await validating.close();
  }
});

test('the browser gives WebGL 1 and 2 on SwiftShader and a running audio context', async () => {
  assert.match(await page.evaluate(() => window.renderer), /.+/);
  assert.equal(await page.evaluate(() => window.webgl2), true);
  // The context starts suspended and runs once the browser lets it play.
  await page.waitFor(() => window.audio.state === 'running');
});

test('keys reach the page and a click lands on its element', async () => {
  await page.press('Enter');
  await page.press('Escape');
  await page.press('ArrowDown');
  assert.deepEqual(await page.waitFor(() => window.keys.length >= 3 && window.keys), ['Enter', 'Escape', 'ArrowDown']);
  await page.click('#press');
  assert.equal(await page.waitFor(() => window.clicks), 1);
  assert.ok(page.console.some((line) => line.text === 'clicked'), page.consoleText());
});

test('a screenshot of the canvas holds the colour it was cleared to', async () => {
  const file = path.join(path.dirname(folder), 'canvas.png');
  const shot = decodePng(await page.screenshot(file, { selector: '#gl' }));
  assert.equal(shot.width, 64);
  assert.equal(shot.height, 48);
  const centre = (24 * 64 + 32) * 4;
  const [r, g, b] = shot.rgba.subarray(centre, centre + 3);
  assert.ok(r === 255 && Math.abs(g - 128) <= 1 && b === 0, `centre pixel ${r}, ${g}, ${b}`);
  assert.ok((await fs.stat(file)).size > 0);
  const whole = decodePng(await page.screenshot());
  assert.equal(whole.width, 320);
  assert.equal(whole.height, 200);
});

test('a wait that is never met fails with the console in its message', async () => {
  await assert.rejects(page.waitFor(() => window.neverSet, undefined, { timeout: 300 }), /page ready/);
  await assert.rejects(page.waitForText('never printed', { timeout: 300 }), /page ready/);
});
