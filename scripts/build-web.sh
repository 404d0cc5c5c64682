#!/usr/bin/env bash
# Builds the show for web browsers and packs it: installs what is missing,
# builds the libraries with emscripten once (a cache under $HOME/.cache, see
# scripts/build-web-libs.sh), the Linux data generator and the show's data (in
# build/), then the page in build-web/: pelorama.js and pelorama.wasm with the
# page's own files (platform/web/page/), the data and the outline font's face
# in build-web/bin, the same as a folder that any static web server can serve
# in build-web/site, packed as dist/pelorama-web.zip.
#
# Options: --no-package (build only), --tests (build the browser tests too),
# --serve (then serve build-web/site on 127.0.0.1 at a free port, printing the
# address, until interrupted).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
package=1
tests=OFF
serve=0
for arg in "$@"; do
  case "$arg" in
    --no-package) package=0 ;;
    --tests) tests=ON ;;
    --serve) serve=1 ;;
    *) echo "usage: $0 [--no-package] [--tests] [--serve]" >&2; exit 2 ;;
  esac
done
jobs=${PEL_JOBS:-$(nproc)}

scripts/install-deps.sh
scripts/install-deps.sh --web
libs=$(scripts/build-web-libs.sh)

# Debian's emscripten: its JavaScript passes find their modules (acorn) in
# Debian's folder, and node's own fetch stays off (emscripten's output reads
# files through node's file system when run there, as CMake's checks do).
export NODE_PATH=/usr/share/nodejs
export NODE_OPTIONS=--no-experimental-fetch

# The build machine's own program: the data generator, and the data.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs" --target show_data

# emcmake gives emscripten's toolchain file; programs the build runs (CMake's
# own checks) run under node.
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node \
  -DPEL_WEB_LIBS_DIR="$libs" -DPEL_BUILD_TESTS="$tests" >/dev/null
cmake --build build-web -j"$jobs"
rm -rf build-web/bin/data
cp -r build/bin/data build-web/bin/data

# The site: the page, the program and what it reads, nothing else.
site=build-web/site
rm -rf "$site"
mkdir -p "$site"
for f in build-web/bin/*.html build-web/bin/*.js build-web/bin/*.css build-web/bin/pelorama.wasm; do
  [ -f "$f" ] && cp "$f" "$site/"
done
cp -r build-web/bin/data build-web/bin/fonts "$site/"
cat >"$site/README.txt" <<'EOF'
Pelorama - a sixteen-second real-time OpenGL show, in a web browser.

Serve this folder with any static web server and open index.html through it
(a page opened from the disk cannot fetch its data). Pick a video mode in the
dialog and press PLAY (Enter); Close or Escape ends it there. In the show,
Escape ends it early; it ends by itself after the sixteenth second, and the page
then shows its two run logs. "fullscreen" asks the browser for fullscreen.

The page reads data/ beside it and the outline font's face in fonts/
(Comic Neue Bold, SIL Open Font License 1.1).
EOF

if [ "$package" = 1 ]; then
  mkdir -p dist
  rm -f dist/pelorama-web.zip
  (cd "$site" && zip -q -r -X "$root/dist/pelorama-web.zip" .)
  echo "dist/pelorama-web.zip: $(stat -c %s dist/pelorama-web.zip) bytes" \
    "(pelorama.wasm $(stat -c %s "$site/pelorama.wasm") bytes, pelorama.js $(stat -c %s "$site/pelorama.js") bytes)"
fi

if [ "$serve" = 1 ]; then
  # A static server of the folder on 127.0.0.1, at a port the system picks.
  exec node - "$site" <<'EOF'
const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');
const root = path.resolve(process.argv[2]);
const types = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
               '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm', '.jpg': 'image/jpeg',
               '.otf': 'font/otf', '.txt': 'text/plain; charset=utf-8'};
const server = http.createServer((request, response) => {
  let name;
  try {
    name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
  } catch (e) {
    response.writeHead(400).end();
    return;
  }
  if (name.endsWith('/')) name += 'index.html';
  const file = path.join(root, path.normalize(name));
  if (file !== root && !file.startsWith(root + path.sep)) {
    response.writeHead(403).end();
    return;
  }
  fs.stat(file, (error, stat) => {
    if (error || !stat.isFile()) {
      response.writeHead(404).end();
      return;
    }
    // The browser keeps what it fetched and asks each time whether it is
    // still good (its ETag): a file unchanged is answered 304, not sent again.
    const etag = `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}"`;
    const headers = {'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                     'Cache-Control': 'no-cache', 'ETag': etag};
    if (request.headers['if-none-match'] === etag) {
      response.writeHead(304, headers).end();
      return;
    }
    response.writeHead(200, {...headers, 'Content-Length': stat.size});
    fs.createReadStream(file).pipe(response);
  });
});
server.listen(0, '127.0.0.1', () => {
  console.log(`Serving ${root} at http://127.0.0.1:${server.address().port}/ (Ctrl+C ends it)`);
});
EOF
fi
