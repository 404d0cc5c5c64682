// web_runtime.js - how the page runs the program (linked into pelorama.js after
// emscripten's runtime): Module.runProgram() starts main once the page's data
// is in its file system, and ends it as a process ends when main returns, even
// when main returns only after many waits through ASYNCIFY (emscripten ends a
// program at once only when main returns without waiting). The exit flushes
// the program's open files (the run logs) and calls Module.onExit(status).
// Depends on emscripten's runtime: callMain, exit, Asyncify, HEAP8.
Module['runProgram'] = function () {
  const finish = (status) => {
    try {
      exit(status);
    } catch (e) {
      // exit() ends by throwing, so that nothing of the program runs after it.
      if (!(e instanceof ExitStatus) && e !== 'unwind') throw e;
    }
  };
  callMain([]);
  if (Asyncify.currData) Asyncify.whenDone().then(finish);
};

// The size of the program's memory (it only grows, so this is its peak), on a
// page with the tests' hooks.
if (Module['pelTestHooks']) {
  Module['pelHeapBytes'] = function () {
    return HEAP8.length;
  };
}
