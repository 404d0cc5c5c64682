// message_box.js - the page's half of the message boxes (message_box_html.cpp
// is the other): a modal <dialog> in the page's top layer, so it shows above
// everything, a fullscreen canvas too, with the caption, the text as written
// (a newline is a line break), an icon drawn here and the buttons of its type.
// The box answers with the button's result, which the program's loop takes.
//
// Keys, as on the desktop: Enter presses the focused button (the first one at
// the start); Tab, Shift+Tab and the arrows move between the buttons; Escape
// and the close box answer Cancel in an OK/Cancel box and OK in an OK box, and
// do nothing in a Yes/No box, which has no close box.
//
// For tests: dialog.pel-message-box with data-caption and data-answer (once
// answered); the text is .pel-text, each button has data-answer.
'use strict';

// The one keyboard route of the page's modal boxes (the setup dialog's too):
// the last one opened takes every key, in the capture phase of the window,
// before anything else in the page sees it.
globalThis.pelModalKeys = globalThis.pelModalKeys || (function () {
  const stack = [];
  const route = (event) => {
    const top = stack[stack.length - 1];
    if (!top) return;
    event.stopImmediatePropagation();
    if (event.type === 'keydown') top(event);
  };
  for (const type of ['keydown', 'keypress', 'keyup']) window.addEventListener(type, route, true);
  return {
    push(handler) { stack.push(handler); },
    remove(handler) {
      const i = stack.lastIndexOf(handler);
      if (i >= 0) stack.splice(i, 1);
    },
    get open() { return stack.length > 0; },
  };
})();

globalThis.pelMessageBox = (function () {
  // Numbers shared with platform.h.
  const OK = 1, CANCEL = 2, YES = 6, NO = 7;
  const MB_OKCANCEL = 1, MB_YESNO = 4;
  const ICONS = {0x10: 'stop', 0x20: 'question', 0x30: 'exclamation', 0x40: 'information'};
  const SVG = 'http://www.w3.org/2000/svg';

  const boxes = new Map();  // number -> {element, answer, keys}

  function svg(name, attributes, parent) {
    const node = document.createElementNS(SVG, name);
    for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
    parent.append(node);
    return node;
  }

  // A 32 x 32 icon: a red disc with a cross, a yellow triangle with "!", a
  // blue disc with "i" or "?".
  function icon(kind) {
    const root = document.createElementNS(SVG, 'svg');
    root.setAttribute('viewBox', '0 0 32 32');
    root.setAttribute('class', `pel-icon pel-icon-${kind}`);
    root.setAttribute('aria-hidden', 'true');
    const white = {stroke: '#fff', 'stroke-width': 3.5, 'stroke-linecap': 'round', fill: 'none'};
    if (kind === 'stop') {
      svg('circle', {cx: 16, cy: 16, r: 15, fill: '#c62828'}, root);
      svg('path', {d: 'M10 10 L22 22 M22 10 L10 22', ...white}, root);
    } else if (kind === 'exclamation') {
      svg('path', {d: 'M16 2 L31 29 L1 29 Z', fill: '#f2c21b', stroke: '#8a6d00', 'stroke-linejoin': 'round'},
          root);
      svg('path', {d: 'M16 11 L16 19', ...white, stroke: '#222'}, root);
      svg('circle', {cx: 16, cy: 24.5, r: 2, fill: '#222'}, root);
    } else {
      svg('circle', {cx: 16, cy: 16, r: 15, fill: '#2962b0'}, root);
      if (kind === 'information') {
        svg('path', {d: 'M16 14 L16 24', ...white}, root);
        svg('circle', {cx: 16, cy: 8.5, r: 2.2, fill: '#fff'}, root);
      } else {
        svg('path', {d: 'M11.5 12 Q11.5 7 16 7 Q20.5 7 20.5 11.5 Q20.5 14.5 16 16.5 L16 19', ...white}, root);
        svg('circle', {cx: 16, cy: 24.5, r: 2.2, fill: '#fff'}, root);
      }
    }
    return root;
  }

  return {
    open(number, text, caption, type, iconFlag) {
      const element = document.createElement('dialog');
      element.id = `pel-window-${number}`;
      element.className = 'pel-message-box pel-modal';
      element.dataset.caption = caption;
      element.setAttribute('aria-label', caption);
      const state = {element, answer: 0};
      const answer = (value) => {
        if (state.answer !== 0) return;
        state.answer = value;
        element.dataset.answer = value;
        const wake = globalThis.Module && globalThis.Module['pelWake'];
        if (wake) wake();
      };
      const escapeAnswer = type === MB_YESNO ? 0 : type === MB_OKCANCEL ? CANCEL : OK;

      const bar = document.createElement('div');
      bar.className = 'pel-caption';
      const title = document.createElement('span');
      title.className = 'pel-caption-text';
      title.textContent = caption;
      bar.append(title);
      if (escapeAnswer !== 0) {
        const close = document.createElement('button');
        close.type = 'button';
        close.className = 'pel-close-box';
        close.tabIndex = -1;
        close.setAttribute('aria-label', 'Close');
        close.textContent = '\u00d7';
        close.addEventListener('click', () => answer(escapeAnswer));
        bar.append(close);
      }

      const body = document.createElement('div');
      body.className = 'pel-body';
      if (ICONS[iconFlag]) body.append(icon(ICONS[iconFlag]));
      const message = document.createElement('div');
      message.className = 'pel-text';
      message.textContent = text;
      message.style.whiteSpace = 'pre-wrap';  // the text as written, its newlines line breaks
      body.append(message);

      const row = document.createElement('div');
      row.className = 'pel-buttons';
      const labels = type === MB_YESNO ? [['Yes', YES], ['No', NO]]
                   : type === MB_OKCANCEL ? [['OK', OK], ['Cancel', CANCEL]] : [['OK', OK]];
      const buttons = labels.map(([label, value]) => {
        const button = document.createElement('button');
        button.type = 'button';
        button.textContent = label;
        button.dataset.answer = value;
        button.addEventListener('click', () => answer(value));
        row.append(button);
        return button;
      });
      element.append(bar, body, row);

      state.keys = (event) => {
        const at = buttons.indexOf(document.activeElement);
        const move = (step) => buttons[((at < 0 ? 0 : at + step) % buttons.length + buttons.length) %
                                       buttons.length].focus();
        switch (event.key) {
          case 'Enter': answer(Number((buttons[at] || buttons[0]).dataset.answer)); break;
          case 'Escape': if (escapeAnswer !== 0) answer(escapeAnswer); break;
          case 'Tab': move(event.shiftKey ? -1 : 1); break;
          case 'ArrowLeft': case 'ArrowUp': move(-1); break;
          case 'ArrowRight': case 'ArrowDown': move(1); break;
          case ' ': return;  // the focused button presses itself
          default: return;
        }
        event.preventDefault();
      };
      // The page's own ways of closing a modal <dialog> are not this box's.
      element.addEventListener('cancel', (event) => event.preventDefault());
      element.addEventListener('close', () => {
        if (state.answer === 0 && boxes.has(number)) element.showModal();
      });
      boxes.set(number, state);
      document.body.append(element);
      element.showModal();
      buttons[0].focus();
      globalThis.pelModalKeys.push(state.keys);
    },

    answer(number) {
      const state = boxes.get(number);
      return state ? state.answer : OK;  // a box that is gone can only be let go
    },

    close(number) {
      const state = boxes.get(number);
      if (!state) return;
      globalThis.pelModalKeys.remove(state.keys);
      state.element.close();
      state.element.remove();
      boxes.delete(number);
    },
  };
})();
