// loader.js - starts the show in the page: fetches the show's data beside the
// page into the page's file system, loads the program (pelorama.js and
// pelorama.wasm), runs it in its folder there, and once it has ended shows the
// viewer its two run logs.
//
// The show's files are named in show_files.js (globalThis.pelShowFiles, written
// by the build from cmake/show-files.cmake), loaded before this.
//
// What the page shows, for the viewer and for tests (a contract: the
// end-to-end tests read it):
// - document.body.dataset.state: "loading" (fetching the data, starting the
//   program), "dialog" (the setup dialog is shown), "show" (the display window
//   is shown), "ended" (the program has returned; everything below is set).
//   The program's backend sets "dialog" and "show", this script the others.
// - document.body.dataset.exitStatus and #exit-status: the program's exit
//   status (WinMain's result), set with "ended".
// - document.body.dataset.outcome, set with "ended": "closed" when the show was
//   closed before it began (Close or Escape in the dialog, "Program Will Now
//   Close.") or with the window's close control or by leaving the page;
//   "ended" when the show ran and ended; "failed" when the program could not be
//   loaded or stopped on an error (then #show-outcome says why).
// - #show-outcome: what the page says ("The show was closed.", "The show has
//   ended.", or the failure).
// - #log-initialization and #log-error: Initialization.txt and error.txt as the
//   program left them, one character per byte (U+0000-U+00FF), so that the
//   text's char codes are the file's bytes; an element whose file does not
//   exist has data-missing="true" and no text.
// - #program-output: what the program wrote to its standard output and
//   standard error, a line each (a line of standard error after "! ").
// - The display window: #pel-window-N (a frame; .pel-fullscreen when
//   fullscreen, .pel-framed with a title bar and its close control,
//   .pel-close, in window mode) holding canvas#pel-canvas-N.pel-display,
//   whose width and height are the client size.
// - pelSound.state(): the page's audio context's state ("none" until the PLAY
//   press makes it; "closed" once the program has ended: its sound ends with
//   it, see sound.js).
// - Keys reach the display window as the desktop's key messages, in order; the
//   show looks at a key's state between frames, so a key must be held across
//   a frame or two, as a person holds it (a tap whose key-up comes within the
//   same frame as its key-down is over before the show looks, as on a desktop).
//
// The tests' hooks, only on a page whose address asks for them with the query
// parameter "test-hooks" (index.html?test-hooks; a viewer's page has none of
// them and costs nothing for them):
// - every file is fetched afresh (cache: 'no-store'), so that a test may
//   change what the server gives between loads; without the hooks the page
//   fetches as any page does, with the browser's own caching (which the
//   server's validators and Cache-Control decide);
// - window.peloramaLogs: the run logs as Uint8Arrays (null for a missing
//   file), by file name, set with "ended";
// - window.peloramaOutput: the program's standard output and error, one entry
//   per line ({stream: "stdout" | "stderr", text});
// - window.peloramaTimes: when each state began (performance.now(), by state);
// - Module.pelTestHooks: true; for it the program keeps Module.pelFrames
//   {count, workMs, firstAt, resumedAt}: its swaps so far, the time its main
//   thread worked between them (what the frames cost the page), when the
//   first came and when the last wait ended (performance.now(); web_core.cpp),
//   Module.pelAudioStats (the sound output's counts, audio_output.cpp) and
//   Module.pelHeapBytes(): the size of its memory, which only grows (its peak;
//   web_runtime.js).
//
// The page's file system: the program runs in /pelorama; the data is
// /pelorama/data/<name> for each of the show's files that the server has
// (a file missing there is simply absent, as on a desktop); the outline font's
// face is where Debian installs it.
'use strict';

(function () {
  const kWorkingDirectory = '/pelorama';
  const kShowFiles = globalThis.pelShowFiles || {data: [], face: null};
  const kDataFiles = kShowFiles.data;
  const kFace = kShowFiles.face;
  const kTestHooks = new URLSearchParams(location.search).has('test-hooks');
  const kLogs = [
    {name: 'Initialization.txt', element: 'log-initialization'},
    {name: 'error.txt', element: 'log-error'},
  ];

  const body = document.body;
  const setState = (state) => { body.dataset.state = state; };
  const status = document.getElementById('page-status');
  const output = [];
  const logs = {};
  const times = {};
  if (kTestHooks) {
    window.peloramaOutput = output;
    window.peloramaLogs = logs;
    window.peloramaTimes = times;
  }
  let ended = false;
  let closeAsked = false;
  let shown = false;

  // Noted before the program hears of them: a close that ends the program
  // makes its outcome "closed".
  document.addEventListener('click', (event) => {
    if (event.target && event.target.closest && event.target.closest('.pel-close')) closeAsked = true;
  }, true);
  window.addEventListener('pagehide', () => { closeAsked = true; });
  // The backend sets "dialog" and "show".
  new MutationObserver(() => {
    if (!(body.dataset.state in times)) times[body.dataset.state] = performance.now();
    if (body.dataset.state === 'show') shown = true;
    if (body.dataset.state !== 'loading' && status) status.hidden = true;
  }).observe(body, {attributes: true, attributeFilter: ['data-state']});

  const fetchBytes = (url) =>
    fetch(url, kTestHooks ? {cache: 'no-store'} : {})
      .then((response) => (response.ok ? response.arrayBuffer() : null))
      .then((buffer) => (buffer ? new Uint8Array(buffer) : null))
      .catch(() => null);

  const files = Promise.all([
    Promise.all(kDataFiles.map((name) => fetchBytes('data/' + encodeURIComponent(name)))),
    kFace ? fetchBytes(kFace.url) : null,
  ]);

  const mkdirs = (FS, path) => {
    let at = '';
    for (const part of path.split('/').filter(Boolean)) {
      at += '/' + part;
      try {
        FS.mkdir(at);
      } catch (e) {
        // there already
      }
    }
  };

  const asText = (bytes) => {
    let text = '';
    for (let i = 0; i < bytes.length; i += 8192) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    }
    return text;
  };

  const say = (line, stream) => {
    output.push({stream, text: line});
    (stream === 'stderr' ? console.warn : console.log)(line);
  };

  const showEnd = (outcome, message, exitStatus) => {
    if (ended) return;
    ended = true;
    // The program's sound ends with it, as a process's does (sound.js).
    if (globalThis.pelSound) globalThis.pelSound.close();
    const FS = window.Module && window.Module.FS;
    for (const log of kLogs) {
      let bytes = null;
      try {
        if (FS) bytes = FS.readFile(kWorkingDirectory + '/' + log.name);
      } catch (e) {
        bytes = null;
      }
      logs[log.name] = bytes;
      const element = document.getElementById(log.element);
      element.textContent = bytes ? asText(bytes) : '';
      if (bytes) element.removeAttribute('data-missing'); else element.dataset.missing = 'true';
    }
    document.getElementById('program-output').textContent =
      output.map((entry) => (entry.stream === 'stderr' ? '! ' : '') + entry.text).join('\n');
    document.getElementById('show-outcome').textContent = message;
    const exitText = exitStatus === undefined ? '' : String(exitStatus);
    document.getElementById('exit-status').textContent = exitText;
    if (status) status.hidden = true;
    document.getElementById('after-show').hidden = false;
    body.dataset.outcome = outcome;
    body.dataset.exitStatus = exitText;
    setState('ended');
  };

  const fail = (why) => showEnd('failed', 'The show stopped: ' + why, undefined);

  setState('loading');
  times.loading = performance.now();
  const Module = {
    pelTestHooks: kTestHooks,
    print: (line) => say(line, 'stdout'),
    printErr: (line) => say(line, 'stderr'),
    preRun: [() => {
      Module.addRunDependency('pelorama-data');
      files.then(([data, face]) => {
        const FS = Module.FS;
        if (!globalThis.pelShowFiles) {
          fail('the list of its files (show_files.js) could not be loaded');
          return;
        }
        try {
          mkdirs(FS, kWorkingDirectory + '/data');
          data.forEach((bytes, i) => {
            if (bytes) FS.writeFile(kWorkingDirectory + '/data/' + kDataFiles[i], bytes);
          });
          if (face) {
            mkdirs(FS, kFace.path.slice(0, kFace.path.lastIndexOf('/')));
            FS.writeFile(kFace.path, face);
          }
          FS.chdir(kWorkingDirectory);
        } catch (e) {
          fail('the data could not be put in place (' + e + ')');
          return;
        }
        Module.removeRunDependency('pelorama-data');
      });
    }],
    onRuntimeInitialized: () => {
      try {
        Module.runProgram();
      } catch (e) {
        if (!ended) fail(String(e));
      }
    },
    onExit: (code) => {
      const closed = closeAsked || !shown;
      showEnd(closed ? 'closed' : 'ended', closed ? 'The show was closed.' : 'The show has ended.', code);
    },
    onAbort: (what) => fail(String(what)),
  };
  window.Module = Module;

  const script = document.createElement('script');
  script.src = 'pelorama.js';
  script.onerror = () => fail('the program (pelorama.js) could not be loaded');
  document.body.append(script);
})();
