// page_hooks_test.mjs - the page's hooks for the tests, there only when its
// address asks for them ("test-hooks", platform/web/page/loader.js):
// - a viewer's page (no "test-hooks") fetches the show's files through the
//   browser's cache, as any page does: loaded again, it asks the server
//   whether the files it keeps are still good (their ETag) and is answered
//   "not modified"; and it has none of the counters and records, neither in
//   the dialog nor in the show nor after it, while its logs are shown;
// - with "test-hooks" every file is fetched afresh, past what the browser
//   keeps, and the counters count: the swaps, the time between them, the
//   states' times, the sound output's counts, the heap, the logs and output.
// The server is one that gives validators (startServer's `validators`), as
// a static server does; the page's fetches are recorded too, with the cache
// mode each asks for (Request.cache). WebKit's session under its WebDriver
// keeps no fetched file (a file fetched twice by one page is sent twice, while
// its scripts and styles are asked for with their ETags): there the fetches'
// mode is what tells a viewer's page from one with the hooks.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/harness.mjs';
import {
  clickControl, kBinDir, kEngine, openShow, showFiles, showUrl, waitForButtons, waitForDialog, waitForDisplayWindow,
} from './show_page.mjs';

// Every fetch of the page's, with the cache mode it asks for, as
// window.fetchesSeen [{ url, cache }]: run before the page's own scripts.
function kFetchRecorder() {
  const fetchReally = window.fetch;
  window.fetchesSeen = [];
  window.fetch = function (input, init) {
    const request = new Request(input, init);
    window.fetchesSeen.push({ url: request.url, cache: request.cache });
    return fetchReally.call(this, input, init);
  };
}

// Whether the engine keeps fetched files between loads (see above).
const kKeepsFetches = kEngine !== 'webkit';

let browser;
before(async () => {
  browser = await launchBrowser();
  await browser.addInitScript(kFetchRecorder);
});
after(async () => { await browser.close(); });

// The show's files as the page asks for them: its data and the face.
const showPaths = () => [...showFiles().data.map((name) => `data/${name}`), showFiles().face.url];

// What the page exposes for tests, by name: true where it is there.
const hooksPresent = (page) => page.evaluate(() => ({
  testHooks: !!(window.Module && window.Module.pelTestHooks),
  pelFrames: !!(window.Module && 'pelFrames' in window.Module),
  pelAudioStats: !!(window.Module && 'pelAudioStats' in window.Module),
  pelHeapBytes: !!(window.Module && 'pelHeapBytes' in window.Module),
  peloramaTimes: 'peloramaTimes' in window,
  peloramaOutput: 'peloramaOutput' in window,
  peloramaLogs: 'peloramaLogs' in window,
}));
const kNone = { testHooks: false, pelFrames: false, pelAudioStats: false, pelHeapBytes: false,
                peloramaTimes: false, peloramaOutput: false, peloramaLogs: false };

// The server's answers to the show's files since `from` (an index into
// server.answers), by path.
function answersFor(server, from) {
  const byPath = {};
  for (const a of server.answers.slice(from)) (byPath[a.path] = byPath[a.path] || []).push(a);
  return byPath;
}

// The cache mode the page's fetches of the show's files asked for, by path.
async function fetchModes(page, server) {
  const seen = await page.evaluate(() => window.fetchesSeen);
  const modes = {};
  for (const { url, cache } of seen) {
    if (url.startsWith(server.url)) (modes[decodeURIComponent(url.slice(server.url.length))] ||= []).push(cache);
  }
  const wanted = {};
  for (const file of showPaths()) wanted[file] = modes[file];
  return wanted;
}
const eachPath = (value) => Object.fromEntries(showPaths().map((file) => [file, value]));

// The page's data and face in its file system are the files on the disk.
async function expectFilesInPlace(page, why) {
  for (const name of showFiles().data) {
    const bytes = await page.readFile(`/pelorama/data/${name}`);
    assert.ok(bytes && bytes.equals(readFileSync(path.join(kBinDir, 'data', name))), `${why}: data/${name} in the page`);
  }
  const face = await page.readFile(showFiles().face.path);
  assert.ok(face && face.equals(readFileSync(path.join(kBinDir, showFiles().face.url))), `${why}: the face in the page`);
}

// PLAY in window mode, and the show's window; the program is waiting on the
// browser's frames then.
async function play(page) {
  await clickControl(page, 1007);
  await waitForButtons(page, { 1007: { checked: true } }, '"window"');
  await clickControl(page, 1);
  await waitForDisplayWindow(page);
}

// The page's own animation frames from now: `n` of them have passed (the
// show waits for each to draw its next).
async function waitForAnimationFrames(page, n) {
  await page.evaluate(() => {
    window.framesSeen = 0;
    const count = () => { ++window.framesSeen; requestAnimationFrame(count); };
    requestAnimationFrame(count);
  });
  await page.waitFor((want) => window.framesSeen >= want, n);
}

// The show closed with its window's close control, and the page's end.
async function closeShow(page) {
  await page.click('.pel-window .pel-close');
  await page.waitFor(() => document.body.dataset.state === 'ended', undefined, { timeout: 30_000 });
}

test('without "test-hooks": the show\'s files come through the browser\'s cache, and the page has no test hooks',
     async () => {
  const show = await openShow(browser, { testHooks: false, validators: true });
  const { page, server } = show;
  try {
    await waitForDialog(page);
    assert.deepEqual(await hooksPresent(page), kNone, 'in the dialog');
    assert.deepEqual(await fetchModes(page, server), eachPath(['default']), 'the fetches\' cache modes');
    const first = answersFor(server, 0);
    for (const file of showPaths()) {
      assert.deepEqual(first[file], [{ path: file, status: 200, conditional: false }], `the first load of ${file}`);
    }
    await play(page);
    await waitForAnimationFrames(page, 30);
    assert.deepEqual(await hooksPresent(page), kNone, 'in the show');
    await closeShow(page);
    assert.deepEqual(await hooksPresent(page), kNone, 'after the show');
    // The logs are the viewer's: shown on the page.
    assert.match(await page.evaluate(() => document.getElementById('log-initialization').textContent),
                 /Halvo engin log/);
    await page.close();

    // Loaded again: each file asked for with the version the browser keeps,
    // and not sent again.
    const from = server.answers.length;
    const again = await browser.open(showUrl(server, { testHooks: false }));
    await waitForDialog(again);
    assert.deepEqual(await fetchModes(again, server), eachPath(['default']), 'loaded again: the cache modes');
    const second = answersFor(server, from);
    for (const file of kKeepsFetches ? showPaths() : []) {
      assert.deepEqual(second[file], [{ path: file, status: 304, conditional: true }], `the second load of ${file}`);
    }
    await expectFilesInPlace(again, 'loaded again from the browser\'s cache');
    await again.close();
  } finally {
    await show.close();
  }
});

test('with "test-hooks": every file is fetched afresh past the browser\'s cache, and the counters count',
     async () => {
  // A viewer's load first, which leaves the files in the browser's cache.
  const show = await openShow(browser, { testHooks: false, validators: true });
  const { server } = show;
  try {
    await waitForDialog(show.page);
    await show.page.close();

    const from = server.answers.length;
    const page = await browser.open(showUrl(server));
    await waitForDialog(page);
    assert.deepEqual(await fetchModes(page, server), eachPath(['no-store']), 'the fetches\' cache modes');
    const fetched = answersFor(server, from);
    for (const file of showPaths()) {
      assert.deepEqual(fetched[file], [{ path: file, status: 200, conditional: false }], `with the hooks, ${file}`);
    }
    await expectFilesInPlace(page, 'fetched afresh');
    const inDialog = await hooksPresent(page);
    assert.deepEqual(inDialog, { ...kNone, testHooks: true, pelHeapBytes: true, peloramaTimes: true,
                                 peloramaOutput: true, peloramaLogs: true }, 'in the dialog');

    await play(page);
    const start = await page.evaluate(() => ({ ...Module.pelFrames }));
    await page.waitFor((n) => Module.pelFrames.count >= n + 30, start.count);
    const frames = await page.evaluate(() => ({ ...Module.pelFrames }));
    assert.ok(frames.firstAt > 0 && frames.resumedAt > frames.firstAt, JSON.stringify(frames));
    assert.ok(frames.workMs > 0, `no work counted between the swaps: ${JSON.stringify(frames)}`);
    const inShow = await page.evaluate(() => ({
      times: { ...window.peloramaTimes },
      sound: window.Module.pelAudioStats && window.Module.pelAudioStats.output,
      heap: window.Module.pelHeapBytes(),
    }));
    assert.ok(inShow.times.loading <= inShow.times.dialog && inShow.times.dialog < inShow.times.show,
              `the states' times: ${JSON.stringify(inShow.times)}`);
    assert.ok(['loading', 'worklet', 'script-processor'].includes(inShow.sound), `the sound's counts: ${inShow.sound}`);
    assert.ok(inShow.heap >= 16 * 1024 * 1024, `the heap: ${inShow.heap}`);

    await closeShow(page);
    const after = await page.evaluate(() => ({
      shown: document.getElementById('log-initialization').textContent,
      log: window.peloramaLogs['Initialization.txt'] && Array.from(window.peloramaLogs['Initialization.txt']),
      output: Array.isArray(window.peloramaOutput),
      ended: window.peloramaTimes.ended,
    }));
    assert.ok(after.log && after.log.length > 0, 'no Initialization.txt in peloramaLogs');
    assert.equal(Buffer.from(after.log).toString('latin1'), after.shown, 'peloramaLogs and the page differ');
    assert.ok(after.output, 'no peloramaOutput');
    assert.ok(after.ended >= inShow.times.show, `the end's time: ${after.ended}`);
    await page.close();
  } finally {
    await show.close();
  }
});
