// gl_test.mjs - the GL layer against the native GL: the scenes program
// (gl_scenes.cpp) drawn natively on Mesa and in the page on WebGL 2 and on
// WebGL 1 (SwiftShader through the legacy emulation and platform/web/gl), each
// picture compared with the native one; the display-list scene compared with
// the same calls made directly, in the same page, pixel for pixel.
//
// PEL_WEB_GL_PAGE: the folder with gl_scenes.html and the program's .js/.wasm;
// PEL_WEB_GL_NATIVE: the native program. PEL_SHOW_FRAMES: a folder to keep
// every picture in (NAME.native.ppm, NAME.webglN.ppm) for a person to look at.
//
// The tolerance is for two rasterisers, not for two drawings: llvmpipe and
// SwiftShader place the same triangles with different sub-pixel precision
// (edges land a pixel apart), filter textures with different weight precision,
// and the emulation hands a colour given inside glBegin/glEnd over as bytes
// (truncated, where Mesa keeps floats). So a pixel counts as different only
// when a channel is off by more than kChannelSlack, and a picture matches
// when such pixels are at most kEdgeShare of it (edge pixels) and the mean
// difference over all channels stays under kMeanSlack (seen here at 200 x 150:
// at most 0.9% of a frame's pixels off by more than 16, the mean under 0.4,
// the same on WebGL 1 and 2). A lost primitive, a
// texture of the wrong format, a wrong transform or colour each change far
// more than that (the layer's own faults were made once to see it).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { promises as fs } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launchBrowser, startServer } from '../harness/harness.mjs';

const kChannelSlack = 16;
const kEdgeShare = 0.015;
const kMeanSlack = 1.5;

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

function compare(a, b) {
  let different = 0;
  let sum = 0;
  const pixels = a.width * a.height;
  for (let i = 0; i < pixels; ++i) {
    let worst = 0;
    for (let c = 0; c < 3; ++c) {
      const d = Math.abs(a.rgb[i * 3 + c] - b.rgb[i * 3 + c]);
      sum += d;
      if (d > worst) worst = d;
    }
    if (worst > kChannelSlack) ++different;
  }
  return { share: different / pixels, mean: sum / (pixels * 3), identical: a.rgb.equals(b.rgb) };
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
  for (const file of (await fs.readdir(nativeDir)).sort()) {
    const name = path.basename(file, '.ppm');
    const bytes = await fs.readFile(path.join(nativeDir, file));
    native.set(name, parsePpm(bytes, `native ${name}`));
    if (keepDir) await fs.writeFile(path.join(keepDir, `${name}.native.ppm`), bytes);
  }
  assert.ok(native.size >= 13, `native scenes: ${[...native.keys()].join(', ')}`);
  server = await startServer(pageDir);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (top) await fs.rm(top, { recursive: true, force: true });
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
      const { identical, share } = compare(web.get('lists_compiled'), web.get('lists_direct'));
      assert.ok(identical, `lists differ from the direct calls in ${(share * 100).toFixed(2)}% of the pixels`);
    });

    for (const name of ['primitives', 'textures', 'batches', 'lists_compiled']) {
      test(`${name} matches the native drawing`, () => {
        const { share, mean } = compare(web.get(name), native.get(name));
        assert.ok(share <= kEdgeShare && mean < kMeanSlack,
                  `${name}: ${(share * 100).toFixed(2)}% of the pixels differ, mean difference ${mean.toFixed(2)}`);
      });
    }

    test('the show\'s frames match the native frames of the same clock', () => {
      const failures = [];
      for (const name of [...native.keys()].filter((n) => n.startsWith('show_'))) {
        const { share, mean } = compare(web.get(name), native.get(name));
        const figure = `${name}: ${(share * 100).toFixed(2)}% differ, mean ${mean.toFixed(2)}`;
        console.log(`WebGL ${webgl} ${figure}`);
        if (!(share <= kEdgeShare && mean < kMeanSlack)) failures.push(figure);
      }
      assert.deepEqual(failures, []);
    });
  });
}
