// message_box_test.mjs - the page's message boxes (message_box.js, as the
// built page serves it) by themselves, for the box types the show's boxes do
// not cover: every way of answering each type, as on the desktop (Enter presses
// the focused button, the first at the start; Escape and the close box answer
// Cancel in an OK/Cancel box, OK in an OK box, and nothing in a Yes/No box,
// which has no close box), the icons, the text as written, and no key reaching
// the rest of the page while a box is up.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/harness.mjs';
import { kBinDir } from './show_page.mjs';

const MB_OK = 0, MB_OKCANCEL = 1, MB_YESNO = 4;
const IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7;

let browser;
let page;
before(async () => {
  browser = await launchBrowser();
  page = await browser.open('about:blank');
  await page.raw.setContent('<!doctype html><body><div id="desktop"></div></body>');
  await page.raw.addScriptTag({ path: path.join(kBinDir, 'message_box.js') });
  await page.raw.addStyleTag({ path: path.join(kBinDir, 'message_box.css') });
  await page.evaluate(() => {
    window.keysBelow = [];
    document.addEventListener('keydown', (e) => window.keysBelow.push(e.key));
  });
});
after(async () => { await browser.close(); });

let number = 0;
async function openBox(type, icon = 0, text = 'text', caption = 'caption') {
  number += 1;
  await page.evaluate(([n, t, c, type, icon]) => globalThis.pelMessageBox.open(n, t, c, type, icon),
                      [number, text, caption, type, icon]);
  return number;
}
const answerOf = (n) => page.evaluate((n) => globalThis.pelMessageBox.answer(n), n);
const closeBox = (n) => page.evaluate((n) => globalThis.pelMessageBox.close(n), n);

// Each way of answering: keys pressed in order, or a click; the answer, or 0
// for none (the box then still open). A Tab after an ignored Escape shows
// that the Escape was taken before it.
for (const [type, name, steps, want] of [
  [MB_OK, 'OK: Enter', ['Enter'], IDOK],
  [MB_OK, 'OK: Escape', ['Escape'], IDOK],
  [MB_OK, 'OK: the close box', ['click .pel-close-box'], IDOK],
  [MB_OK, 'OK: Space', [' '], IDOK],
  [MB_OKCANCEL, 'OK/Cancel: Enter', ['Enter'], IDOK],
  [MB_OKCANCEL, 'OK/Cancel: Tab, Enter', ['Tab', 'Enter'], IDCANCEL],
  [MB_OKCANCEL, 'OK/Cancel: the arrows round and back, Enter', ['ArrowRight', 'ArrowRight', 'Enter'], IDOK],
  [MB_OKCANCEL, 'OK/Cancel: Escape', ['Escape'], IDCANCEL],
  [MB_OKCANCEL, 'OK/Cancel: the close box', ['click .pel-close-box'], IDCANCEL],
  [MB_OKCANCEL, 'OK/Cancel: a click on Cancel', ['click button[data-answer="2"]'], IDCANCEL],
  [MB_YESNO, 'Yes/No: Enter', ['Enter'], IDYES],
  [MB_YESNO, 'Yes/No: Shift+Tab, Enter', ['Shift+Tab', 'Enter'], IDNO],
  [MB_YESNO, 'Yes/No: Escape, then Tab', ['Escape', 'Tab'], 0],
  [MB_YESNO, 'Yes/No: Escape, Tab, Enter', ['Escape', 'Tab', 'Enter'], IDNO],
  [MB_YESNO, 'Yes/No: a click on No', ['click button[data-answer="7"]'], IDNO],
]) {
  test(`the message box answers ${name}`, async () => {
    const n = await openBox(type);
    try {
      for (const step of steps) {
        if (step.startsWith('click ')) await page.click(`dialog.pel-message-box[open] ${step.slice(6)}`);
        else await page.press(step);
      }
      if (want === 0) {
        await page.waitFor(() => document.activeElement.textContent === 'No');
        assert.equal(await answerOf(n), 0, 'the box was answered');
      } else {
        await page.waitFor((n) => globalThis.pelMessageBox.answer(n) !== 0, n);
        assert.equal(await answerOf(n), want);
      }
    } finally {
      await closeBox(n);
    }
  });
}

test('the message boxes\' buttons, icons, caption and text as written', async () => {
  for (const [type, icon, buttons, iconName, closes] of [
    [MB_OK, 0x30, ['OK'], 'exclamation', true],
    [MB_OKCANCEL, 0x40, ['OK', 'Cancel'], 'information', true],
    [MB_YESNO, 0x20, ['Yes', 'No'], 'question', false],
    [MB_OK, 0x10, ['OK'], 'stop', true],
    [MB_OK, 0, ['OK'], null, true],
  ]) {
    const text = 'first line\nsecond  line & <b>not bold</b>';
    const n = await openBox(type, icon, text, 'A & B <i>');
    try {
      const seen = await page.evaluate(() => {
        const box = document.querySelector('dialog.pel-message-box[open]');
        const icon = box.querySelector('.pel-icon');
        return {
          caption: box.querySelector('.pel-caption').textContent,
          text: box.querySelector('.pel-text').textContent,
          shown: box.querySelector('.pel-text').innerText,
          buttons: [...box.querySelectorAll('.pel-buttons button')].map((b) => b.textContent),
          focused: document.activeElement.textContent,
          icon: icon ? icon.getAttribute('class') : null,
          closeBox: !!box.querySelector('.pel-close-box'),
          modal: box.matches(':modal'),
        };
      });
      const what = `type ${type}, icon ${icon}`;
      assert.equal(seen.caption.startsWith('A & B <i>'), true, `${what}: caption ${seen.caption}`);
      assert.equal(seen.text, text, `${what}: text`);
      assert.equal(seen.shown, text, `${what}: the text as shown`);
      assert.deepEqual(seen.buttons, buttons, `${what}: buttons`);
      assert.equal(seen.focused, buttons[0], `${what}: the first button has the focus`);
      assert.equal(seen.icon, iconName && `pel-icon pel-icon-${iconName}`, `${what}: icon`);
      assert.equal(seen.closeBox, closes, `${what}: close box`);
      assert.equal(seen.modal, true, `${what}: not modal`);
    } finally {
      await closeBox(n);
    }
  }
  assert.deepEqual(await page.evaluate(() => window.keysBelow), [], 'keys reached the page under the boxes');
});
