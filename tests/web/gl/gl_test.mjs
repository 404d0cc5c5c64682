// gl_test.mjs - the GL layer against the native GL: the scenes program
// (gl_scenes.cpp) drawn natively on Mesa and in the page on WebGL 2 and on
// WebGL 1 (SwiftShader through the legacy emulation and platform/web/gl), each
// picture compared with the native one; the display-list scene compared with
// the same calls made directly, in the same page, pixel for pixel.
//
// PEL_WEB_GL_PAGE: the folder with gl_scenes.html and the program's .js/.wasm;
// PEL_WEB_GL_NATIVE: the native program. PEL_SHOW_FRAMES: a folder to keep
// every picture in (NAME.native.ppm, NAME.webglN.ppm, and NAME.webglN.marked.ppm
// with the pixels the comparison could not explain in magenta) for a person
// to look at.
//
// The tolerance is for two rasterisers, not for two drawings: llvmpipe and
// SwiftShader place the same triangles with different sub-pixel precision
// (an edge lands a pixel apart), filter textures with different weight
// precision, and the emulation hands a colour given inside glBegin/glEnd
// over as bytes (truncated, where Mesa keeps floats). So a pixel of one
// picture is explained when a pixel of the other, at its place or one of its
// eight neighbours, has every channel within kChannelSlack of it; an edge
// drawn a pixel away is explained, an object missing, drawn in the wrong
// colour, with the wrong texture or blended wrongly is not (its inside has
// no such neighbour). Pixels unexplained either way are gathered into
// 8-connected patches; a picture matches when no patch is larger than
// kLargestPatch pixels and all of them together are at most kUnexplained
// pixels. Seen here at 320 x 240, SwiftShader on WebGL 2 and 1 alike: the
// largest patch 2 pixels, at most 17 unexplained in a frame (single pixels at
// the tunnel's far end, where its texture is sampled sparsely). The faults
// made by hand to see them fail, each far past these bounds: the smallest
// model copy on screen not drawn (the fourth, at z = 40: patches of 14 to 60
// pixels in four frames), the model
// drawn with the tunnel's texture (patches of 180 to 1,500), no FPS line
// (about 900 pixels a frame), slide 1 blended with GL_ONE_MINUS_SRC_ALPHA
// (the whole frame while it fades in), a normal given before glBegin lost
// and glPopAttrib not restoring the current colour (whole quads, 3,364
// pixels each), the layer's flush before a swap left out (the last quad).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { promises as fs, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launchBrowser, startServer } from '../harness/harness.mjs';

const kChannelSlack = 16;
const kLargestPatch = 8;
const kUnexplained = 80;

const pageDir = process.env.PEL_WEB_GL_PAGE;
const nativeProgram = process.env.PEL_WEB_GL_NATIVE;
const keepDir = process.env.PEL_SHOW_FRAMES;

function parsePpm(bytes, name) {
  const header = bytes.toString('latin1', 0, 32).match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
  assert.ok(header, `${name}: not a binary PPM`);
  const width = Number(header[1]);
  const height = Number(header[2]);
  const rgb = bytes.subarray(header[0].length);
  assert.equal(rgb.length, width * height * 3, `${name}: size`);
  return { width, height, rgb };
}

// For each pixel of `a`, whether some pixel of `b` at its place or beside it
// has every channel within kChannelSlack.
function explained(a, b) {
  const { width, height } = a;
  const out = new Uint8Array(width * height);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const i = (y * width + x) * 3;
      let found = false;
      for (let dy = -1; dy <= 1 && !found; ++dy) {
        const yy = y + dy;
        if (yy < 0 || yy >= height) continue;
        for (let dx = -1; dx <= 1 && !found; ++dx) {
          const xx = x + dx;
          if (xx < 0 || xx >= width) continue;
          const j = (yy * width + xx) * 3;
          found = Math.abs(a.rgb[i] - b.rgb[j]) <= kChannelSlack && Math.abs(a.rgb[i + 1] - b.rgb[j + 1]) <= kChannelSlack &&
                  Math.abs(a.rgb[i + 2] - b.rgb[j + 2]) <= kChannelSlack;
        }
      }
      out[y * width + x] = found ? 1 : 0;
    }
  }
  return out;
}

// The pixels unexplained either way, their 8-connected patches (largest
// first, with their bounding boxes), and the mean channel difference.
function compare(a, b) {
  assert.ok(a.width === b.width && a.height === b.height, 'pictures of different sizes');
  const { width, height } = a;
  const ab = explained(a, b);
  const ba = explained(b, a);
  const bad = new Uint8Array(width * height);
  let unexplained = 0;
  let sum = 0;
  for (let i = 0; i < width * height; ++i) {
    bad[i] = ab[i] && ba[i] ? 0 : 1;
    unexplained += bad[i];
    for (let c = 0; c < 3; ++c) sum += Math.abs(a.rgb[i * 3 + c] - b.rgb[i * 3 + c]);
  }
  const patches = [];
  const seen = new Uint8Array(width * height);
  for (let start = 0; start < width * height; ++start) {
    if (!bad[start] || seen[start]) continue;
    const stack = [start];
    seen[start] = 1;
    const patch = { size: 0, x0: width, y0: height, x1: 0, y1: 0 };
    while (stack.length > 0) {
      const p = stack.pop();
      const x = p % width;
      const y = (p - x) / width;
      ++patch.size;
      patch.x0 = Math.min(patch.x0, x);
      patch.x1 = Math.max(patch.x1, x);
      patch.y0 = Math.min(patch.y0, y);
      patch.y1 = Math.max(patch.y1, y);
      for (let dy = -1; dy <= 1; ++dy) {
        for (let dx = -1; dx <= 1; ++dx) {
          const xx = x + dx;
          const yy = y + dy;
          if (xx < 0 || yy < 0 || xx >= width || yy >= height) continue;
          const q = yy * width + xx;
          if (bad[q] && !seen[q]) {
            seen[q] = 1;
            stack.push(q);
          }
        }
      }
    }
    patches.push(patch);
  }
  patches.sort((p, q) => q.size - p.size);
  return {
    unexplained,
    largest: patches.length > 0 ? patches[0].size : 0,
    patches,
    bad,
    mean: sum / (width * height * 3),
    identical: a.rgb.equals(b.rgb),
  };
}

function matches(result) { return result.largest <= kLargestPatch && result.unexplained <= kUnexplained; }

function summary(name, result) {
  const where = result.patches.slice(0, 3).map((p) => `${p.size} px at ${p.x0},${p.y0}-${p.x1},${p.y1}`).join('; ');
  return `${name}: ${result.unexplained} pixels unexplained, largest patch ${result.largest}` +
         `${where ? ` (${where})` : ''}, mean difference ${result.mean.toFixed(2)}`;
}

// The picture `a` with its unexplained pixels in magenta, for a person.
function markedPpm(a, result) {
  const rgb = Buffer.from(a.rgb);
  for (let i = 0; i < a.width * a.height; ++i) {
    if (result.bad[i]) rgb.set([255, 0, 255], i * 3);
  }
  return Buffer.concat([Buffer.from(`P6\n${a.width} ${a.height}\n255\n`, 'latin1'), rgb]);
}

// The show frames' manifest: per frame each slide's alpha (-1 when not
// drawn) and the share of the picture it covers, banner, FPS line, end
// picture, each model copy's bounding radius on screen in pixels.
function parseManifest(text) {
  const frames = new Map();
  for (const line of text.split('\n').filter((l) => l.trim() !== '')) {
    const m = line.match(/^(show_(\d+)_\d+) slides (\S+)\/(\S+) (\S+)\/(\S+) (\S+)\/(\S+) banner (\d) fps (\d) end (\d) copies((?: \S+){6})$/);
    assert.ok(m, `manifest line: ${line}`);
    frames.set(m[1], {
      second: Number(m[2]),
      slides: [Number(m[3]), Number(m[5]), Number(m[7])],
      cover: [Number(m[4]), Number(m[6]), Number(m[8])],
      banner: m[9] === '1',
      fps: m[10] === '1',
      end: m[11] === '1',
      copies: m[12].trim().split(' ').map(Number),
    });
  }
  return frames;
}

function litShare(picture) {
  let lit = 0;
  const pixels = picture.width * picture.height;
  for (let i = 0; i < pixels; ++i) {
    if (picture.rgb[i * 3] + picture.rgb[i * 3 + 1] + picture.rgb[i * 3 + 2] > 30) ++lit;
  }
  return lit / pixels;
}

const native = new Map();
let manifest;
let top;
let server;
let browser;

before(async () => {
  assert.ok(pageDir && nativeProgram, 'PEL_WEB_GL_PAGE and PEL_WEB_GL_NATIVE name the page and the native program');
  top = await fs.mkdtemp(path.join(os.tmpdir(), 'pel-web-gl-'));
  const nativeDir = path.join(top, 'native');
  await fs.mkdir(nativeDir);
  // The native program writes its model file into its working folder.
  const run = spawnSync(nativeProgram, [nativeDir], { cwd: top, encoding: 'utf8', timeout: 300_000 });
  assert.equal(run.status, 0, `native scenes failed (${nativeProgram}): ${run.error || ''}\n${run.stdout}${run.stderr}`);
  manifest = parseManifest(await fs.readFile(path.join(nativeDir, 'show_manifest.txt'), 'utf8'));
  for (const file of (await fs.readdir(nativeDir)).filter((f) => f.endsWith('.ppm')).sort()) {
    const name = path.basename(file, '.ppm');
    const bytes = await fs.readFile(path.join(nativeDir, file));
    native.set(name, parsePpm(bytes, `native ${name}`));
    if (keepDir) await fs.writeFile(path.join(keepDir, `${name}.native.ppm`), bytes);
  }
  assert.ok(native.size >= 16, `native scenes: ${[...native.keys()].join(', ')}`);
  server = await startServer(pageDir);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (top) await fs.rm(top, { recursive: true, force: true });
});

test('the show\'s frames compared hold every effect on screen', () => {
  const frames = [...manifest.entries()];
  for (const [name] of frames) assert.ok(native.has(name), `no picture of ${name}`);
  // A slide half faded in over at least a third of the picture. (Slides 1
  // and 3 fade out only once they have slid out of view: no frame of the
  // show has a fade-out on screen.)
  const fading = (slide) => frames.some(([, f]) => f.slides[slide] >= 0.25 && f.slides[slide] <= 0.75 &&
                                                   f.cover[slide] >= 0.33);
  const missing = [];
  for (let k = 0; k < 3; ++k) {
    if (!fading(k)) missing.push(`slide ${k + 1} fading in on screen`);
  }
  if (!frames.some(([, f]) => f.banner)) missing.push('the banner');
  if (!frames.some(([, f]) => f.end)) missing.push('the end picture');
  if (!frames.every(([, f]) => f.fps)) missing.push('the FPS line in every frame');
  for (let k = 0; k < 6; ++k) {
    if (!frames.some(([, f]) => f.copies[k] >= 4)) missing.push(`model copy ${k + 1} at 4 pixels or more`);
  }
  assert.deepEqual(missing, []);
});

test('every native picture shows something to compare', () => {
  for (const [name, picture] of native) {
    assert.ok(litShare(picture) > 0.02, `native ${name} is nearly black (${litShare(picture)})`);
  }
});

for (const webgl of [2, 1]) {
  describe(`on WebGL ${webgl}`, () => {
    const web = new Map();

    before(async () => {
      const page = await browser.open(`${server.url}gl_scenes.html?webgl=${webgl}`, { width: 400, height: 300 });
      const line = await page.waitForText(/^gl scenes: (done|FAILED)/, { timeout: 240_000 });
      assert.equal(line, 'gl scenes: done', page.consoleText());
      assert.ok(page.console.some((l) => l.text.startsWith(`gl scenes: WebGL ${webgl}.0`)), page.consoleText());
      for (const name of native.keys()) {
        const bytes = await page.readFile(`/out/${name}.ppm`);
        assert.ok(bytes, `the page wrote no ${name}`);
        web.set(name, parsePpm(bytes, `WebGL ${webgl} ${name}`));
        if (keepDir) await fs.writeFile(path.join(keepDir, `${name}.webgl${webgl}.ppm`), bytes);
      }
      await page.close();
    });

    test('display lists replay what they recorded: the same pixels as the calls made directly', () => {
      const result = compare(web.get('lists_compiled'), web.get('lists_direct'));
      assert.ok(result.identical, summary('lists against the direct calls', result));
    });

    for (const name of ['primitives', 'textures', 'batches', 'lists_compiled', 'lighting', 'attributes']) {
      test(`${name} matches the native drawing`, () => {
        const result = compare(web.get(name), native.get(name));
        keep(name, result);
        assert.ok(matches(result), summary(name, result));
      });
    }

    test('the show\'s frames match the native frames of the same clock', () => {
      const failures = [];
      for (const name of manifest.keys()) {
        const result = compare(web.get(name), native.get(name));
        keep(name, result);
        console.log(`WebGL ${webgl} ${summary(name, result)}`);
        if (!matches(result)) failures.push(summary(name, result));
      }
      assert.deepEqual(failures, []);
    });

    function keep(name, result) {
      if (keepDir) writeFileSync(path.join(keepDir, `${name}.webgl${webgl}.marked.ppm`), markedPpm(web.get(name), result));
    }
  });
}
