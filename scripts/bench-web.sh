#!/usr/bin/env bash
# The browser build's figures, beside the native show's on this machine:
# - the page's weight: wasm, JavaScript and data (and the page itself), raw
#   and gzip-compressed (goal: at most 4.5 MB raw, 2 MB compressed), and the
#   wasm's code and data sections;
# - start-up on 127.0.0.1 in headless chromium (then in Firefox ESR and
#   WebKitGTK: start-up, frames per second at 640x480 and the sound's
#   underruns, Module.pelAudioStats, on the page opened with "?test-hooks",
#   platform/web/page/loader.js): navigation to the setup dialog
#   shown, and PLAY to the first frame presented (the first animation frame
#   after the display canvas's first draw) (goal: under 1.5 s and 0.5 s);
# - frames per second of the show in window mode at 640x480, 800x600 and
#   1152x864 from the page's animation-frame times (frames that drew, for 10 s
#   from 1 s after the first), beside the native show at the same size on
#   llvmpipe (scripts/measure-pace.sh); the wasm heap's size at the show's end,
#   which is its peak (the heap only grows) (goal: a steady 60 at 640x480);
# - the frame's cost: the show's RenderFrame (with the FPS line) on the same
#   state, each frame read back, timed natively on llvmpipe and in the page
#   (tests/web/gl/gl_scenes.cpp's benchmark; goal: the web frame within 2x of
#   the native one).
# Each native figure is taken right after the page's, under the same load.
#
# Usage: scripts/bench-web.sh [--weight] [RUNS]   (start-up runs, default 5;
# --weight: the page's weight alone, built by scripts/build-web.sh)
# Builds what it needs (scripts/build-web.sh, scripts/build.sh, the GL
# scenes in both builds); a benchmark, not a test: it asserts nothing. The
# machine is shared: the figures wander from run to run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
weight_only=0
if [ "${1:-}" = --weight ]; then
  weight_only=1
  shift
fi
runs="${1:-5}"
web_build="$root/build-web"
# The site: what a static server serves (scripts/build-web.sh).
page_dir="${PEL_WEB_SITE_DIR:-$web_build/site}"

if [ "$weight_only" = 1 ]; then
  [ -n "${PEL_WEB_SITE_DIR:-}" ] || scripts/build-web.sh --no-package >/dev/null
else
  scripts/build-web.sh --no-package --tests >/dev/null
  scripts/build.sh >/dev/null
fi
[ -f "$page_dir/index.html" ] || { echo "bench-web: no page in $page_dir" >&2; exit 1; }

echo "== the page's weight ($page_dir)"
weigh() {  # label, files...
  local label=$1 raw=0 packed=0 f
  shift
  for f in "$@"; do
    [ -f "$f" ] || continue
    raw=$((raw + $(stat -c %s "$f")))
    packed=$((packed + $(gzip -9 -c "$f" | wc -c)))
  done
  printf "%-12s %10d bytes raw %10d gzip\n" "$label" "$raw" "$packed"
  total_raw=$((total_raw + raw))
  total_packed=$((total_packed + packed))
}
total_raw=0
total_packed=0
shopt -s nullglob globstar
weigh wasm "$page_dir"/*.wasm
weigh JavaScript "$page_dir"/*.js
weigh data "$page_dir"/data/** "$page_dir"/fonts/**
weigh page "$page_dir"/*.html "$page_dir"/*.css
printf "%-12s %10d bytes raw %10d gzip   (goal: 4500000 raw, 2000000 gzip)\n" total "$total_raw" "$total_packed"
# The wasm's sections (wabt's wasm-objdump, where it is installed).
if command -v wasm-objdump >/dev/null; then
  for f in "$page_dir"/*.wasm; do
    sizes=$(wasm-objdump -h "$f" | sed -n -E 's/^ *(Code|Data) .*\(size=(0x[0-9a-f]+)\).*/\1 \2/p' |
      while read -r section size; do printf ', %s %d' "$section" "$size"; done)
    echo "  ${f##*/}:${sizes#,} bytes"
  done
fi
[ "$weight_only" = 1 ] && exit 0
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
scenes_page="$(dirname "$(find "$web_build" -name gl_scenes.html -print -quit)")"
[ -f "$scenes_page/web_gl_scenes.wasm" ] || { echo "bench-web: no GL scenes in $web_build" >&2; exit 1; }

echo
echo "== the page in headless chromium, each figure beside the native one (load average now: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) CPUs)"
bench_js="$(mktemp /tmp/pelorama-bench-web-XXXXXX.mjs)"
trap 'rm -f "$bench_js"' EXIT
cat >"$bench_js" <<'EOF'
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { launchBrowser, startServer } from 'HARNESS';

const [pageDir, scenesDir, runs, root, engine] = [process.argv[2], process.argv[3], Number(process.argv[4]), process.argv[5],
                                                 process.argv[6] || 'chromium'];
// Chromium: every figure, each beside the native one. The other engines: the
// start-up, the 640 x 480 window's frames and the sound's underruns.
const chromium = engine === 'chromium';

// The native side of each figure, run right after the page's, so that both
// see the same load on the shared machine.
const nativePace = (size) => {
  const run = spawnSync('scripts/measure-pace.sh', [size], { cwd: root, encoding: 'utf8' });
  const lines = `${run.stdout}${run.stderr}`.split('\n').filter((l) => /^(swaps:|between swaps)/.test(l));
  return lines.length ? lines.join('; ') : `(measure-pace.sh failed: ${run.stderr.trim().split('\n').pop()})`;
};
const nativeCost = (size) => {
  const work = mkdtempSync(path.join(os.tmpdir(), 'pelorama-bench-web-'));
  const run = spawnSync(path.join(root, 'build/tests/web_gl_scenes'), ['--bench', size, '600'], { cwd: work, encoding: 'utf8' });
  rmSync(work, { recursive: true, force: true });
  const line = run.stdout.split('\n').find((l) => l.startsWith('gl bench: '));
  return line ? line.slice(10) : `(failed: ${run.stderr.trim()})`;
};

// Before the page's own scripts: the times the page reaches its states, the
// display canvas's draws per animation frame, and the wasm memory.
const kProbe = () => {
  const probe = { dialog: null, play: null, firstDraw: null, firstFrame: null, frames: [], memory: null, canvas: null };
  window.peloramaProbe = probe;
  let drew = false;
  const wrap = (proto) => {
    for (const name of ['drawArrays', 'drawElements']) {
      const real = proto[name];
      proto[name] = function (...args) {
        if (this.canvas && this.canvas.classList && this.canvas.classList.contains('pel-display')) {
          drew = true;
          probe.canvas = `${this.drawingBufferWidth}x${this.drawingBufferHeight}`;
          if (probe.play !== null && probe.firstDraw === null) probe.firstDraw = performance.now();
        }
        return real.apply(this, args);
      };
    }
  };
  wrap(WebGLRenderingContext.prototype);
  if (window.WebGL2RenderingContext) wrap(WebGL2RenderingContext.prototype);
  const tick = (time) => {
    if (drew) {
      probe.frames.push(time);
      if (probe.firstDraw !== null && probe.firstFrame === null) probe.firstFrame = performance.now();
    }
    drew = false;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  document.addEventListener('click', (e) => {
    const control = e.target.closest && e.target.closest('.pel-dialog .pel-control[data-id="1"]');
    if (control && probe.play === null) probe.play = performance.now();
  }, true);
  new MutationObserver(() => {
    const dialog = document.querySelector('.pel-dialog');
    if (probe.dialog === null && document.body && document.body.dataset.state === 'dialog' && dialog &&
        dialog.style.visibility !== 'hidden' && dialog.querySelectorAll('.pel-control').length > 0) {
      probe.dialog = performance.now();
    }
  }).observe(document, { subtree: true, childList: true, attributes: true });
  for (const name of ['instantiate', 'instantiateStreaming']) {
    const real = WebAssembly[name];
    WebAssembly[name] = async (...args) => {
      const result = await real.apply(WebAssembly, args);
      const exports = (result.instance || result).exports;
      for (const value of Object.values(exports)) if (value instanceof WebAssembly.Memory) probe.memory = value;
      return result;
    };
  }
};

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const browser = await launchBrowser({ engine });
const server = await startServer(pageDir);
// The page with the tests' hooks (Module.pelAudioStats; every file fetched
// afresh, so each run starts as a first visit does).
const pageUrl = `${server.url}?test-hooks`;
try {
  await browser.addInitScript(kProbe);
  const dialogTimes = [];
  const playTimes = [];
  for (let run = 0; run < runs; ++run) {
    const page = await browser.open(pageUrl, { width: 1280, height: 960 });
    await page.waitFor(() => window.peloramaProbe.dialog !== null);
    await page.click('.pel-dialog .pel-control[data-id="1"]');
    await page.waitFor(() => window.peloramaProbe.firstFrame !== null);
    const p = await page.evaluate(() => window.peloramaProbe);
    dialogTimes.push(p.dialog);
    playTimes.push(p.firstFrame - p.play);
    await page.close();
  }
  console.log(`${engine}: navigation to the dialog shown: median ${median(dialogTimes).toFixed(0)} ms ` +
              `(${dialogTimes.map((t) => t.toFixed(0)).join(', ')}) (goal: under 1500)`);
  console.log(`${engine}: PLAY to the first frame: median ${median(playTimes).toFixed(0)} ms ` +
              `(${playTimes.map((t) => t.toFixed(0)).join(', ')}) (goal: under 500)`);

  const sizes = chromium ? { '640x480': null, '800x600': 1003, '1152x864': 1012 } : { '640x480': null };
  for (const [size, button] of Object.entries(sizes)) {
    const page = await browser.open(pageUrl, { width: 1280, height: 960 });
    await page.waitFor(() => window.peloramaProbe.dialog !== null);
    if (button) await page.click(`.pel-dialog .pel-control[data-id="${button}"]`);
    await page.click('.pel-dialog .pel-control[data-id="1007"]');  // window mode
    await page.click('.pel-dialog .pel-control[data-id="1"]');
    await page.waitFor(() => document.body.dataset.state === 'ended', undefined, { timeout: 120_000 });
    const p = await page.evaluate(() => ({ ...window.peloramaProbe, memory: undefined,
                                           heap: window.peloramaProbe.memory && window.peloramaProbe.memory.buffer.byteLength,
                                           sound: window.Module && Module.pelAudioStats ? { ...Module.pelAudioStats } : null }));
    const from = p.firstFrame + 1000;
    const frames = p.frames.filter((t) => t >= from && t < from + 10_000);
    const gaps = frames.slice(1).map((t, i) => t - frames[i]).sort((a, b) => a - b);
    const fps = (frames.length - 1) / ((frames[frames.length - 1] - frames[0]) / 1000);
    console.log(`${engine} ${size} page (drawn ${p.canvas}): ${fps.toFixed(1)} frames per second over 10 s; between frames ` +
                `median ${median(gaps).toFixed(1)} ms, 95th ${gaps[Math.floor(gaps.length * 0.95)].toFixed(1)} ms, ` +
                `max ${gaps[gaps.length - 1].toFixed(1)} ms; wasm heap at the end ${(p.heap / 1048576).toFixed(1)} MiB`);
    const sound = p.sound;
    console.log(`${engine} ${size} sound: ` + (sound
      ? `${sound.output}, ${sound.underruns} underruns (${sound.missingFrames} frames missing) in ${sound.played} played, ` +
        `fewest queued ${sound.lowestQueued}, longest wait ${Math.round(sound.longestWaitMs)} ms`
      : 'no figures (Module.pelAudioStats)'));
    await page.close();
    if (chromium) console.log(`${size} native (Xvfb, llvmpipe): ${nativePace(size)}`);
  }

  for (const size of chromium ? ['640x480', '800x600', '1152x864'] : []) {
    const scenes = await startServer(scenesDir);
    const [w, h] = size.split('x').map(Number);
    const page = await browser.open(`${scenes.url}gl_scenes.html?bench=${size}&frames=600`, { width: w + 20, height: h + 20 });
    console.log(`frame cost in the page: ${(await page.waitForText(/^gl bench: /, { timeout: 300_000 })).slice(10)}`);
    await page.close();
    await scenes.close();
    console.log(`frame cost natively:    ${nativeCost(size)}`);
  }
} finally {
  await server.close();
  await browser.close();
}
EOF
sed -i "s|'HARNESS'|'$root/tests/web/harness/harness.mjs'|" "$bench_js"
NODE_OPTIONS= node "$bench_js" "$page_dir" "$scenes_page" "$runs" "$root" chromium
# The same page in Firefox ESR and WebKitGTK, windowed on an Xvfb of their own
# (software GL, llvmpipe, where chromium's is SwiftShader), one after another.
for engine in firefox webkit; do
  echo
  echo "== the page in $engine (load average now: $(cut -d' ' -f1-3 /proc/loadavg))"
  NODE_OPTIONS= node "$bench_js" "$page_dir" "$scenes_page" "$runs" "$root" "$engine" ||
    echo "bench-web: $engine failed"
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) CPUs"
