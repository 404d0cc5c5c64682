// sound.js - the page's one audio context, for the program's sound output
// (audio_output.cpp): made, or resumed, inside the viewer's press that starts
// the show, and closed when the program ends, however it ends.
//
// Browsers let a page start sound only from the viewer's own input, and some
// (WebKit) count only what runs inside that input's handler: a context made
// or resumed later, after the program has gone on, stays suspended. So the
// setup dialog's press handlers (dialog.js) call pelSound.unlock() as the
// press happens, and the program, once it opens its output, takes that
// context (pelSound.context). A context the browser still holds back is
// resumed at the viewer's next key, click or tap (pointerup, touchend,
// click, keydown: the events that count as a gesture with a mouse, a
// keyboard or a touch screen).
//
// The program's end (loader.js), an abort, and the page being left all call
// pelSound.close(): the output stops pulling from the program, and the
// context is closed, so nothing plays on after the show.
//
// The program's output plays on the audio thread, in an AudioWorklet of ours
// (sound_worklet.js): pelSound.worklet(context) loads its module into the
// context, once, and the press that makes the context starts that already,
// so the output's node is ready when the program opens its output.
//
// For tests: pelSound.state() is the context's state ("none" before one is
// made, "closed" after close()).
'use strict';

globalThis.pelSound = (function () {
  const kRate = 44100;  // what the program's decoders and mixer produce
  const kGestures = ['pointerup', 'touchend', 'click', 'keydown'];
  const kWorklet = 'sound_worklet.js';  // beside the page
  const Context = globalThis.AudioContext || globalThis.webkitAudioContext;
  const worklets = new WeakMap();  // context -> the promise of its module loaded

  let context = null;
  let ended = false;
  let listening = false;
  const stops = [];  // what close() ends first: the program's node pulling from its mixer

  function make(rate) {
    if (!Context || ended) return null;
    try {
      return new Context({sampleRate: rate, latencyHint: 'playback'});
    } catch (e) {
      return null;  // no context at the program's rate: no sound device
    }
  }

  // The output's processor module in `context`: a promise, rejected where the
  // browser has no AudioWorklet (an older one, or a page that is not a
  // secure context) or the module does not load.
  function worklet(audioContext) {
    if (!worklets.has(audioContext)) {
      const load = audioContext.audioWorklet && typeof AudioWorkletNode === 'function'
        ? audioContext.audioWorklet.addModule(kWorklet)
        : Promise.reject(new Error('no AudioWorklet'));
      load.catch(() => {});  // the output falls back to a script processor
      worklets.set(audioContext, load);
    }
    return worklets.get(audioContext);
  }

  function resume() {
    if (context && context.state === 'suspended') context.resume().catch(() => {});
  }

  // The fallback: the viewer's next input resumes a context still held back.
  // In the capture phase of the window, so a modal box that keeps the keys to
  // itself does not keep them from here.
  function onGesture() {
    if (!context || context.state === 'closed') return;
    resume();
  }

  function listen() {
    if (listening) return;
    listening = true;
    for (const type of kGestures) window.addEventListener(type, onGesture, true);
  }

  function unlisten() {
    if (!listening) return;
    listening = false;
    for (const type of kGestures) window.removeEventListener(type, onGesture, true);
  }

  return {
    // From a press's own handler: makes the context (at the program's rate)
    // or resumes it, while the browser counts the press as the viewer's.
    unlock() {
      if (ended) return;
      if (!context) context = make(kRate);
      if (!context) return;
      resume();
      listen();
      worklet(context);
    },

    // The context for the program's output at `rate`: the one a press made,
    // or a new one (which the next press resumes if the browser holds it
    // back); null where the page has no Web Audio or the program has ended.
    context(rate) {
      if (ended) return null;
      if (context && (context.state === 'closed' || context.sampleRate !== rate)) {
        context.close().catch(() => {});
        context = null;
      }
      if (!context) context = make(rate);
      if (context) listen();
      return context;
    },

    // Lets the context play now, where the browser allows it.
    resume,

    worklet,

    // Called first by close(): stops what pulls the program's sound.
    onClose(stop) { stops.push(stop); },

    // The program has ended or the page is being left: nothing more plays.
    close() {
      ended = true;
      unlisten();
      for (const stop of stops.splice(0)) {
        try {
          stop();
        } catch (e) {
          // the node may be gone already
        }
      }
      if (context && context.state !== 'closed') context.close().catch(() => {});
    },

    state() { return context ? context.state : (ended ? 'closed' : 'none'); },
  };
})();

// Leaving the page ends the program (its close box); the sound stops at once,
// whether or not the program still gets to run.
window.addEventListener('pagehide', () => globalThis.pelSound.close());
