// dialog.js - the page's half of the setup dialog (dialog_html.cpp is the
// other): measures the dialog font's base units, makes the dialog's elements
// in the desktop where the program says, shows their state, and queues the
// clicks, keys and close requests for the dialog's modal loop, which decides
// what they do. While a dialog or a message box is up, keys go to it and to
// nothing else in the page (pelModalKeys, from message_box.js).
//
// For tests: the dialog is div.pel-dialog (data-base-x, data-base-y: the
// base units), its client area .pel-client, each control has data-id (its
// control id) and data-index (its place in the template); check marks are
// aria-checked, disabled controls aria-disabled.
'use strict';

globalThis.pelDialog = (function () {
  // Numbers shared with dialog_html.cpp.
  const CLICK = 1, KEY = 2, CLOSE = 3;
  const KEYS = {Enter: 1, Escape: 2, Tab: 3, ArrowUp: 4, ArrowLeft: 4, ArrowDown: 5, ArrowRight: 5};
  const SHIFT = 1, OTHER_MODIFIER = 2;
  const PUSH = 1, CHECK = 2, RADIO = 3, GROUP = 4, STATIC = 5;
  const LETTERS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz';

  const dialogs = new Map();  // number -> {element, client, events, keys}
  const controls = new Map();  // number -> element

  const fontOf = (face, pointSize) =>
    `${pointSize}pt ${face ? JSON.stringify(face) + ', ' : ''}sans-serif`;

  // "&&" shows as "&"; "&x" underlines x.
  function labelNodes(parent, label) {
    let text = '';
    for (let i = 0; i < label.length; ++i) {
      if (label[i] !== '&') { text += label[i]; continue; }
      if (label[i + 1] === '&') { text += '&'; ++i; continue; }
      if (i + 1 >= label.length) continue;
      parent.append(text);
      text = '';
      const u = document.createElement('u');
      u.textContent = label[++i];
      parent.append(u);
    }
    parent.append(text);
  }

  // The program may be waiting for the page: it has something to do now.
  function push(state, event) {
    state.events.push(event);
    const wake = globalThis.Module && globalThis.Module['pelWake'];
    if (wake) wake();
  }

  // A push button pressed, or Enter, may be PLAY, after which the program
  // opens its sound: the page's audio context is made or resumed here, in
  // the press's own handler, the one place every browser lets a page start
  // its sound (sound.js).
  function unlockSound() {
    if (globalThis.pelSound) globalThis.pelSound.unlock();
  }

  // Puts a shown dialog where it asked to be (state.at), moved in as far as
  // it must be to lie whole in the desktop; one larger than the desktop is
  // shown smaller, all of it, at its top-left corner.
  function place(state) {
    if (!state.at) return;
    const element = state.element;
    const desktop = element.parentElement;
    if (!desktop) return;
    element.style.transform = '';
    const width = element.offsetWidth;
    const height = element.offsetHeight;
    const room = {width: desktop.clientWidth, height: desktop.clientHeight};
    const scale = Math.min(1, room.width / width, room.height / height);
    if (scale < 1) {
      element.style.transformOrigin = '0 0';
      element.style.transform = `scale(${scale})`;
    }
    const left = Math.max(0, Math.min(state.at.x, room.width - width * scale));
    const top = Math.max(0, Math.min(state.at.y, room.height - height * scale));
    element.style.left = `${left}px`;
    element.style.top = `${top}px`;
  }

  function placeAll() {
    for (const state of dialogs.values()) place(state);
  }
  window.addEventListener('resize', placeAll);
  window.addEventListener('orientationchange', placeAll);
  if (globalThis.screen && screen.orientation && screen.orientation.addEventListener) {
    screen.orientation.addEventListener('change', placeAll);
  }

  function numberOf(element) {
    const n = element && element.dataset ? Number(element.dataset.number) : 0;
    return Number.isFinite(n) ? n : 0;
  }

  return {
    // The average width of the 52 letters and the height of the font, in
    // whole pixels: what dialog units are counted in.
    baseUnits(face, pointSize) {
      const context = document.createElement('canvas').getContext('2d');
      context.font = fontOf(face, pointSize);
      const m = context.measureText(LETTERS);
      return {
        x: Math.max(1, Math.floor((Math.round(m.width) + 26) / 52)),
        y: Math.max(1, Math.round(m.fontBoundingBoxAscent + m.fontBoundingBoxDescent)),
      };
    },

    create(number, caption, face, pointSize, width, height, baseX, baseY) {
      const element = document.createElement('div');
      element.id = `pel-window-${number}`;
      element.className = 'pel-dialog pel-modal';
      element.dataset.number = number;
      element.dataset.baseX = baseX;
      element.dataset.baseY = baseY;
      element.setAttribute('role', 'dialog');
      element.setAttribute('aria-label', caption);
      element.style.visibility = 'hidden';

      const bar = document.createElement('div');
      bar.className = 'pel-caption';
      const title = document.createElement('span');
      title.className = 'pel-caption-text';
      title.textContent = caption;
      const close = document.createElement('button');
      close.type = 'button';
      close.className = 'pel-close-box';
      close.tabIndex = -1;
      close.setAttribute('aria-label', 'Close');
      close.textContent = '\u00d7';
      bar.append(title, close);

      const client = document.createElement('div');
      client.className = 'pel-client';
      client.style.width = `${width}px`;
      client.style.height = `${height}px`;
      client.style.font = fontOf(face, pointSize);
      element.append(bar, client);

      const state = {element, client, events: []};
      close.addEventListener('click', () => push(state, {kind: CLOSE, target: 0, key: 0, modifiers: 0}));
      // As on the desktop, a press on what takes no focus (a frame, a label,
      // a disabled button, the dialog itself) leaves the focus where it is.
      element.addEventListener('mousedown', (event) => {
        const control = event.target.closest('button');
        if (!control || control.getAttribute('aria-disabled') === 'true') event.preventDefault();
      });
      client.addEventListener('click', (event) => {
        const control = event.target.closest('[data-number]');
        if (control && control !== element && control.getAttribute('aria-disabled') !== 'true') {
          if (control.classList.contains('pel-push')) unlockSound();
          push(state, {kind: CLICK, target: numberOf(control), key: 0, modifiers: 0});
        }
      });
      state.keys = (event) => {
        const key = KEYS[event.key];
        if (!key) return;  // Space presses a focused button as the page does
        event.preventDefault();
        if (event.key === 'Enter') unlockSound();
        const modifiers = (event.shiftKey ? SHIFT : 0) |
            (event.ctrlKey || event.altKey || event.metaKey ? OTHER_MODIFIER : 0);
        const focused = element.contains(document.activeElement) ? numberOf(document.activeElement) : 0;
        push(state, {kind: KEY, target: focused, key, modifiers});
      };
      dialogs.set(number, state);
      (document.getElementById('desktop') || document.body).append(element);
    },

    addControl(dialog, number, id, kind, label, x, y, width, height, isDefault, enabled, visible) {
      const state = dialogs.get(dialog);
      if (!state) return;
      const focusable = kind === PUSH || kind === CHECK || kind === RADIO;
      const element = document.createElement(focusable ? 'button' : 'div');
      element.id = `pel-window-${number}`;
      element.dataset.number = number;
      element.dataset.id = id;
      element.dataset.index = state.client.childElementCount;
      element.className = 'pel-control ' +
          {[PUSH]: 'pel-push', [CHECK]: 'pel-check', [RADIO]: 'pel-radio', [GROUP]: 'pel-group',
           [STATIC]: 'pel-static'}[kind];
      if (focusable) {
        element.type = 'button';
        element.tabIndex = -1;  // Tab is the dialog's own
        // Not the disabled attribute: the browser takes the focus away from
        // the focused control when a disabled one is clicked.
        element.setAttribute('aria-disabled', enabled ? 'false' : 'true');
      }
      if (isDefault) element.classList.add('pel-default');
      Object.assign(element.style, {left: `${x}px`, top: `${y}px`, width: `${width}px`, height: `${height}px`});
      if (!visible) element.hidden = true;
      const text = document.createElement('span');
      text.className = 'pel-label';
      labelNodes(text, label);
      if (kind === CHECK || kind === RADIO) {
        element.setAttribute('role', kind === CHECK ? 'checkbox' : 'radio');
        element.setAttribute('aria-checked', 'false');
        const mark = document.createElement('span');
        mark.className = 'pel-mark';
        element.append(mark);
      }
      element.append(text);
      state.client.append(element);
      controls.set(number, element);
    },

    // Shows the dialog with its top-left corner at (x, y) of the desktop, or
    // as near as it can be with the whole dialog inside it; and keeps it so
    // when the page changes its size (a window resized, a tablet turned).
    show(number, x, y) {
      const state = dialogs.get(number);
      if (!state) return;
      state.at = {x, y};
      place(state);
      state.element.style.visibility = '';
      globalThis.pelModalKeys.push(state.keys);
    },

    setChecked(number, checked) {
      const element = controls.get(number);
      if (element) element.setAttribute('aria-checked', checked ? 'true' : 'false');
    },

    setEnabled(number, enabled) {
      const element = controls.get(number);
      if (element && element.hasAttribute('aria-disabled'))
        element.setAttribute('aria-disabled', enabled ? 'false' : 'true');
    },

    focus(number) {
      const element = controls.get(number);
      if (element) element.focus({focusVisible: true});
    },

    nextEvent(number) {
      const state = dialogs.get(number);
      return state ? state.events.shift() : undefined;
    },

    destroy(number) {
      const state = dialogs.get(number);
      if (!state) return;
      globalThis.pelModalKeys.remove(state.keys);
      for (const control of state.client.querySelectorAll('[data-number]')) controls.delete(numberOf(control));
      state.element.remove();
      dialogs.delete(number);
    },
  };
})();
