// Whole-program test of the browser build in headless Chromium and Firefox: the page is loaded
// from a local server (and the one-file page from disk), files are given to drive C:, keys are
// typed into xterm.js, and the 25 rows read from xterm.js's DOM are compared with the snapshots
// of the Linux build run headless on the same files and keys; the printer's download is
// compared with the bytes the Linux build prints; what screen readers are told, and the console
// in short windows, are checked in both. Chromium also checks the accessibility tree and
// axe-core's findings, and what a keyboard-only visitor and a phone get.
//
//   node web/test/browser_test.mjs --site build-web --native build/scribometrix
//       [--chromium /usr/bin/chromium] [--firefox /usr/bin/firefox-esr]
//       [--screenshot docs/images/web.png]

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';

import {
  configure, counts, inBrowser, fail, check, runNative, screenRows, waitForText, waitFor,
  expectSame, compareScreen, compareStopScreen, type, toInsertDisk, give, waitForEnd,
  hitKeyUntilEnd, runAgain, sleep, offeredPrintout, expectPrintout, expectReadable,
  focused, bells, openPage, press, expectAccessible,
} from './page_checks.mjs';
import { serveSite } from './static_server.mjs';

const { values: options } = parseArgs({
  options: {
    site: { type: 'string' },
    native: { type: 'string' },
    chromium: { type: 'string', default: '/usr/bin/chromium' },
    firefox: { type: 'string', default: '/usr/bin/firefox-esr' },
    screenshot: { type: 'string' },
  },
});

if (!options.site || !options.native) fail('--site and --native are required');
options.native = path.resolve(options.native);
for (const [what, file] of [
  ['the site (make web)', path.join(options.site, 'index.html')],
  ['the site\'s program (make web)', path.join(options.site, 'scribometrix.wasm')],
  ['the one-file page (make web)', path.join(options.site, 'scribometrix.html')],
  ['the Linux build', options.native],
  ['Chromium', options.chromium],
  ['Firefox', options.firefox],
]) {
  if (!fs.existsSync(file)) fail(`${what} is missing: ${file}`);
}
let puppeteer;
try {
  puppeteer = (await import('puppeteer-core')).default;
} catch (e) {
  fail('puppeteer-core is not installed (npm ci in web/): ' + e.message);
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'scribometrix-web-'));
process.on('exit', () => fs.rmSync(work, { recursive: true, force: true }));
const files = path.join(work, 'files');
fs.mkdirSync(files);
configure({ native: options.native, work, files });
const fixtures = {
  'essay.txt': 'The cat sat on the mat. It was a remarkably comfortable arrangement, said ' +
      'everyone!\r\nShort one? Yes; indeed: extraordinarily so.\r\n',
  'meeting-notes.txt': 'Meeting notes: the agenda was long, the coffee was cold. Everyone ' +
      'agreed on \x82\x9c and the budget!\r\n',
  'noterm.txt': 'a text without any terminator at all\r\n',
};
for (const [name, text] of Object.entries(fixtures)) {
  fs.writeFileSync(path.join(files, name), Buffer.from(text, 'latin1'));
}
fs.mkdirSync(path.join(files, 'notes'));
// A large file: read in the program's own 512-byte requests from the browser's file object.
const large = 'A sentence of quite ordinary words and one extraordinarily long word. '.repeat(4096);
fs.writeFileSync(path.join(files, 'large.txt'), large.repeat(32));

// The cases both browsers run: the program through its ends, the printer, bad disks, a large
// file. `chromium` adds what only Chromium's protocol reaches: the accessibility tree, the real
// download and a dropped folder.
async function tour(browser, site, chromium, report) {
  const page = await openPage(browser, null);
  let cdp = null;
  const downloads = path.join(work, 'downloads-' + (chromium ? 'chromium' : 'firefox'));
  fs.mkdirSync(downloads);
  if (chromium) {
    cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  }

  // 1. A missing file put right, the printer, Y for another file by its alias, the screen.
  site.resetCount();
  await page.goto(site.url, { waitUntil: 'load' });
  await recordAnnouncements(page);
  await expectLicences(page, 'the site');
  await waitForText(page, 'Press SpaceBar to continue');
  report.firstFrameMs = await page.evaluate(
      () => performance.getEntriesByName('scribometrix-first-frame')[0].startTime);
  // The reveal pauses about 12 ms at each of its some 50 steps; a loaded machine is only slower.
  report.revealMs = await page.evaluate(() => performance.now()) - report.firstFrameMs;
  check(`the title was revealed in ${report.revealMs} ms, without pauses`, report.revealMs >= 400);
  report.bytes = site.bytesServed();
  report.requests = site.requests();
  const tour = runNative(' missing.txt\r\r\ressay.txt\rp\rymeetin~1.txt\r\r\rsn', files);
  await compareScreen(page, 'the title', tour, 'Press SpaceBar to continue');
  if (chromium) {
    await expectAccessible(page, 'the title');
    await expectReadable(page, 'the title', 'Press SpaceBar to continue');
    // The console's description names the way out of it.
    const input = await page.accessibility.snapshot(
        { root: await page.$('#screen .xterm-helper-textarea') });
    check('the console\'s description names Ctrl+Up', (input.description || '').includes(
        'Ctrl+↑ leaves it for the controls'), JSON.stringify(input));
    await waitFor(page, 'the title announced',
        () => document.getElementById('announce').textContent.includes('SCRIBOMETRIX'));
  }
  await type(page, ' ');
  await waitForText(page, 'File name:');
  await waitFor(page, 'the prompt announced', () => window.said.some(
      (lines) => lines.length === 1 && lines[0] === 'File name:?'));
  await type(page, 'missing.txt');
  if (chromium) await expectReadable(page, 'the typed answer', 'File name:? missing.txt');
  await type(page, '\r');
  await waitForText(page, 'Drive\\path:');
  // The next prompt alone: the answer typed before it is not said again.
  await waitFor(page, 'the next prompt announced', () => window.said.some(
      (lines) => lines.length === 1 && lines[0] === 'Drive\\path:?'));
  await type(page, '\r');
  await compareScreen(page, 'the prompts', tour, 'Insert data disk');
  await type(page, '\r');
  await waitForText(page, 'FILE NOT FOUND. NEW FILE NAME?');
  await give(page, 'essay.txt', 'meeting-notes.txt');
  await type(page, 'essay.txt\r');
  await compareScreen(page, 'the output choice', tour, 'Send output to');
  await type(page, 'p');
  await compareScreen(page, 'the printer prompt', tour, 'Turn on printer');
  await type(page, '\r');
  await compareScreen(page, 'the another-file question after printing', tour,
      'Proof read another file');
  // LPT1 is open until the answer: the panel says it is printing.
  const status = await page.$eval('#printer-status', (p) => (p.hidden ? '' : p.textContent));
  check('the printer panel says it is printing', status === 'Printing on LPT1…', status);
  await type(page, 'y');
  await waitFor(page, 'the printer download', () => {
    const link = document.getElementById('printer-download');
    return link && !link.hidden;
  });
  expectPrintout('LPT1.TXT as offered', await offeredPrintout(page), tour.printed);
  if (chromium) {
    await page.click('#printer-download');
    const download = path.join(downloads, 'LPT1.TXT');
    const deadline = Date.now() + 30000;
    while (!fs.existsSync(download) && Date.now() < deadline) await sleep(100);
    if (!fs.existsSync(download)) fail('no LPT1.TXT was downloaded');
    expectPrintout('LPT1.TXT as downloaded', fs.readFileSync(download), tour.printed);
    await waitFor(page, 'the console has the focus back after the download',
        () => document.activeElement &&
            document.activeElement.classList.contains('xterm-helper-textarea'));
  }
  const shown = await page.$eval('#printer-output', (pre) => pre.textContent);
  check('the printed report is shown', shown.includes('Reader index level:'), shown);
  await toInsertDisk(page, 'meetin~1.txt');
  await type(page, '\r');
  await waitForText(page, 'Send output to');
  await type(page, 's');
  await compareScreen(page, 'the report on the screen', tour, 'Proof read another file', 1);
  if (chromium) {
    await page.$$eval('#licences details',
        (all) => all.forEach((details) => (details.open = true)));
    await expectAccessible(page, 'the report, the printout and the licences');
    await expectReadable(page, 'the report', 'Reader index level');
    await waitFor(page, 'the report announced',
        () => document.getElementById('announce').textContent.includes('Reader index level'));
  }
  if (options.screenshot && chromium) await page.screenshot({ path: options.screenshot });
  await type(page, 'n');
  await waitForEnd(page);
  expectSame('the last screen', await screenRows(page), []);
  if (chromium) {
    // Once the run has ended, the focus stays on the download.
    await page.click('#printer-download');
    // After the click's own task that would move the focus.
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
    check('the focus stays on the download after the run', (await focused(page)) ===
        'printer-download', await focused(page));
    await expectAccessible(page, 'the ended run');
  }
  await expectNothingEchoedSaid(page, ['missing.txt', 'The cat sat', 'Meeting notes']);

  // 2. A fatal stop, then Run again and a break.
  await runAgain(page);
  const stop = runNative(' NOTERM.TXT\r\r\rs', files);
  await give(page, 'noterm.txt');
  await type(page, ' ');
  await toInsertDisk(page, 'NOTERM.TXT');
  await type(page, '\r');
  await waitForText(page, 'Send output to');
  await type(page, 's');
  await compareStopScreen(page, 'the fatal stop', stop);
  await hitKeyUntilEnd(page);
  await waitForText(page, 'Division by zero');

  await runAgain(page);
  const brk = runNative(' a,b\rabc\x03', files);
  await type(page, ' ');
  await waitForText(page, 'File name:');
  // A rejected answer: the message and the prompt again are said, not the answer.
  await type(page, 'a,b\r');
  await waitForText(page, 'Redo from start');
  await waitFor(page, 'the redo announced', () => window.said.some((lines) =>
    JSON.stringify(lines) === '["Redo from start","File name:?"]'));
  await type(page, 'abc');
  await press(page, 'Control', 'KeyC');
  await compareStopScreen(page, 'the break', brk);
  await hitKeyUntilEnd(page);

  // 3. A dropped folder is a directory; a file that can no longer be read is a bad disk.
  if (chromium) {
    await runAgain(page);
    const folder = runNative(' notes\r\r\r', files);
    const screenBox = await (await page.$('#screen')).boundingBox();
    const drop = {
      x: screenBox.x + 40, y: screenBox.y + 40,
      data: { items: [], files: [path.join(files, 'notes')], dragOperationsMask: 1 },
    };
    await cdp.send('Input.dispatchDragEvent', { type: 'dragEnter', ...drop });
    await cdp.send('Input.dispatchDragEvent', { type: 'dragOver', ...drop });
    await cdp.send('Input.dispatchDragEvent', { type: 'drop', ...drop });
    await waitFor(page, 'drive C: lists the folder',
        `[...document.querySelectorAll('#drive-list li')].some((li) => li.textContent === 'notes\\\\')`);
    await type(page, ' ');
    await toInsertDisk(page, 'notes');
    await type(page, '\r');
    await compareStopScreen(page, 'the folder', folder);
    await hitKeyUntilEnd(page);
  }

  // Firefox reads a file changed since it was given as it now is: only Chromium refuses it.
  if (chromium) await staleFile(page);

  // 4. A large file: its echo is paced for its first second, then read as fast as it can be.
  await runAgain(page);
  const big = runNative(' large.txt\r\r\rsn', files);
  await give(page, 'large.txt');
  await type(page, ' ');
  await toInsertDisk(page, 'large.txt');
  const started = Date.now();
  await type(page, '\r');
  await waitForText(page, 'Send output to', 180000);
  report.largeFileSeconds = (Date.now() - started) / 1000;
  report.nativeLargeFileSeconds = big.seconds;
  const saidBefore = await page.evaluate(() => window.said.length);
  await type(page, 's');
  await compareScreen(page, 'the report of the large file', big, 'Proof read another file');
  await waitFor(page, 'the large file\'s report announced', `window.said.slice(${saidBefore})
      .some((lines) => lines.some((line) => line.startsWith('Reader index')))`);
  await expectNothingEchoedSaid(page, ['ordinary words', 'without any terminator', 'a,b']);
  await type(page, 'n');
  await waitForEnd(page);
  await page.close();
}

// Every announcement is kept, as its lines, from the page's load on.
async function recordAnnouncements(page) {
  await page.evaluate(() => {
    window.said = [];
    const region = document.getElementById('announce');
    new MutationObserver(() => {
      window.said.push([...region.children].map((line) => line.textContent));
    }).observe(region, { childList: true });
  });
}

// The announcements: one row a line, none of them the echo of a file or of the typed keys.
async function expectNothingEchoedSaid(page, echoes) {
  const said = await page.evaluate(() => window.said);
  const lines = said.flat();
  check('announcements are one row a line', lines.every((line) => line.length <= 80 &&
      !line.includes('\n')), JSON.stringify(said));
  for (const echo of echoes) {
    check(`the echo "${echo}" was never announced`, !lines.some((line) => line.includes(echo)),
        JSON.stringify(said));
  }
}

// The notices of what the page ships: its own, xterm.js's, and the compiler's code in the
// worker and its .wasm.
async function expectLicences(page, what) {
  const notices = await page.$$eval('#licences pre', (all) =>
    Object.fromEntries(all.map((pre) => [pre.id, pre.textContent])));
  for (const [id, words] of Object.entries({
    'licence-own': ['MIT License'],
    'licence-xterm': ['The xterm.js authors'],
    'licence-emscripten': ['The Emscripten Authors', 'NCSA', 'Permission is hereby granted'],
    'licence-libcxx': ['system/lib/libcxx/', 'system/lib/libcxxabi/', 'LLVM exception',
      'Apache License', 'Version 2.0'],
  })) {
    const missing = words.filter((word) => !(notices[id] || '').includes(word));
    check(`${what}: the notice ${id} is whole`, missing.length === 0, missing.join(', '));
  }
}

async function staleFile(page) {
  await runAgain(page);
  const stalePath = path.join(files, 'stale.txt');
  fs.writeFileSync(stalePath, 'First words. Soon replaced!\r\n');
  await give(page, 'stale.txt');
  // Changed on disk after it was given: the browser refuses to read it.
  fs.writeFileSync(stalePath, 'The second edition of the text is longer. It has two sentences.\r\n');
  const later = new Date(Date.now() + 5000);
  fs.utimesSync(stalePath, later, later);
  const stale = runNative(' stale.txt\r\r\rsn', files);
  await type(page, ' ');
  await toInsertDisk(page, 'stale.txt');
  await type(page, '\r');
  await waitForText(page, 'BAD DISK. REPLACE AND PRESS ENTER.');
  // The disk replaced: the file given again, and the read tried again.
  await give(page, 'stale.txt');
  await type(page, '\r');
  await waitForText(page, 'Send output to');
  await type(page, 's');
  await compareScreen(page, 'the report after the bad disk', stale, 'Proof read another file');
  await type(page, 'n');
  await waitForEnd(page);
}

// The keys the program owns that a browser sends in forms of its own: each pressed at the file
// name prompt between letters, the screen compared with the Linux build given the PC's codes.
const keyTable = [
  { keys: ['Control', 'Enter'], pc: '\n' },          // nothing
  { keys: ['Control', 'Backspace'], pc: '\x7f' },    // types ⌂
  { keys: ['Control', 'Digit2'], pc: '\0\x03', bell: true },
  { keys: ['Control', 'Digit6'], pc: '\x1e', bell: true },
  // WebDriver's key table, which drives Firefox, has no Print Screen.
  { keys: ['Control', 'PrintScreen'], pc: '\0\x72', bell: true, chromiumOnly: true },
  { keys: ['Control', 'PageUp'], pc: '\0\x84', bell: true },
  { keys: ['Control', 'PageDown'], pc: '\0\x76', bell: true },
  { keys: ['Control', 'ArrowLeft'], pc: '\0\x73' },  // a word back
  { keys: ['Control', 'End'], pc: '\0\x75' },        // erases to the end
  { keys: ['Insert'], pc: '\0\x52' },
  // xterm.js sends nothing for these two.
  { keys: ['Alt', 'Minus'], pc: '\0\x82', bell: true },
  { keys: ['Alt', 'Equal'], pc: '\0\x83', bell: true },
];

async function ownKeys(browser, site, chromium) {
  const page = await openPage(browser, site.url);
  let native = ' ';
  await type(page, ' ');
  await waitForText(page, 'File name:');
  const bellsBefore = await bells(page);
  let expectedBells = 0;
  let letter = 0;
  for (const { keys, pc, bell, chromiumOnly } of keyTable) {
    if (chromiumOnly && !chromium) continue;
    const typed = 'word ' + String.fromCharCode(97 + letter++);
    await type(page, typed);
    await press(page, ...keys);
    native += typed + pc;
    if (bell) {
      expectedBells += 1;
      await waitFor(page, `the bell for ${keys.join('+')}`,
          `Number(document.getElementById('screen').dataset.bells || 0) >= ${bellsBefore + expectedBells}`,
          10000);
    }
  }
  await type(page, 'end\r');
  await waitForText(page, 'Drive\\path:');
  await type(page, '\r');
  native += 'end\r\r\r';
  const run = runNative(native, files);
  await compareScreen(page, 'the keys the program owns', run, 'Insert data disk');
  await sleep(300);
  const rung = (await bells(page)) - bellsBefore;
  check('the bell rang for each key that rings it', rung === expectedBells,
      `${rung} times, not ${expectedBells}`);
  await page.close();
}

// Keyboard only: the controls before the console, reached with Ctrl+Up, which the program does
// not use; Tab from the last control comes back. Keys typed after a click on the page's text
// reach the console.
async function keyboardOnly(browser, site) {
  const page = await openPage(browser, site.url);
  const downloads = path.join(work, 'downloads-keyboard');
  fs.mkdirSync(downloads);
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  const run = runNative(' essay.txt\r\r\rp\ry', files);
  await page.click('h1');
  await page.keyboard.press('Space');
  await waitForText(page, 'File name:');
  check('the console has the focus after a key typed on the page',
      (await focused(page)) === 'console', await focused(page));
  await press(page, 'Control', 'ArrowUp');
  check('Ctrl+Up reaches the file picker', (await focused(page)) === 'add-files',
      await focused(page));
  // The chooser is caught once the browser intercepts it, which it may do only after the key
  // that opened it: then the key is pressed again.
  let chooser = null;
  for (let attempt = 0; attempt < 3 && !chooser; attempt += 1) {
    const caught = page.waitForFileChooser({ timeout: 10000 }).catch(() => null);
    await sleep(200);
    await page.keyboard.press('Enter');
    chooser = await caught;
  }
  if (!chooser) fail('Enter on "Add files…" opened no file chooser');
  await chooser.accept([path.join(files, 'essay.txt')]);
  await waitFor(page, 'drive C: lists essay.txt',
      () => [...document.querySelectorAll('#drive-list li')].some(
          (li) => li.textContent.startsWith('essay.txt')));
  check('the console has the focus after the picker', (await focused(page)) === 'console',
      await focused(page));
  for (const c of 'essay.txt') await page.keyboard.type(c);
  await page.keyboard.press('Enter');
  await waitForText(page, 'Drive\\path:');
  await page.keyboard.press('Enter');
  await waitForText(page, 'Insert data disk');
  await page.keyboard.press('Enter');
  await waitForText(page, 'Send output to');
  await page.keyboard.type('p');
  await waitForText(page, 'Turn on printer');
  await page.keyboard.press('Enter');
  await compareScreen(page, 'the another-file question, keyboard only', run,
      'Proof read another file');
  // LPT1 closes with the answer.
  await page.keyboard.type('y');
  await waitForText(page, 'File name:');
  await waitFor(page, 'the printer download', () => !document.getElementById('printer-download').hidden);
  // From the console to the download: Ctrl+Up, then Tab over the picker.
  await press(page, 'Control', 'ArrowUp');
  await page.keyboard.press('Tab');
  check('Tab reaches the download', (await focused(page)) === 'printer-download',
      await focused(page));
  await page.keyboard.press('Enter');
  const download = path.join(downloads, 'LPT1.TXT');
  const deadline = Date.now() + 30000;
  while (!fs.existsSync(download) && Date.now() < deadline) await sleep(100);
  if (!fs.existsSync(download)) fail('no LPT1.TXT was downloaded from the keyboard');
  expectPrintout('LPT1.TXT downloaded from the keyboard', fs.readFileSync(download), run.printed);
  await waitFor(page, 'the console has the focus back after the download',
      () => document.activeElement.classList.contains('xterm-helper-textarea'));
  // Tab from the last control comes back into the console.
  await press(page, 'Control', 'ArrowUp');
  const stops = await page.$$eval('#controls button, #controls a',
      (all) => all.filter((c) => !c.hidden && !c.disabled).length);
  for (let i = 0; i < stops; i += 1) await page.keyboard.press('Tab');
  check('Tab from the last control reaches the console', (await focused(page)) === 'console',
      await focused(page));
  // A live run asks before the page goes: the question is waited for, not a while.
  const asked = new Promise((resolve) => {
    page.once('dialog', async (dialog) => {
      resolve(dialog.type());
      await dialog.dismiss();
    });
    page.once('close', () => resolve('no question: the page closed'));
  });
  await page.close({ runBeforeUnload: true });
  const question = await Promise.race([asked, sleep(30000).then(() => 'no question in 30 s')]);
  check('closing the page during a run asks first', question === 'beforeunload', question);
  if (!page.isClosed()) await page.close();
}

// Any window: the console whole at load, without a sideways scroll and without a layout shift,
// in short windows and on phones upright and on their side (which set the touch keys beside
// it); the keys a touch keyboard lacks visible on a touch screen; every target 24 px at least.
// The one-file page as the site. Firefox has no touch screens to emulate, nor layout shifts.
async function windows(browser, site, chromium) {
  const single = 'file://' + path.resolve(options.site, 'scribometrix.html');
  const cases = [
    [640, 480, 1, false, site.url], [390, 844, 3, true, site.url], [844, 390, 2, true, site.url],
    [1400, 900, 1, false, site.url], [844, 390, 2, true, single], [640, 480, 1, false, single],
    [844, 390, 1, false, single],
  ];
  for (const [width, height, scale, touch, url] of cases) {
    if (touch && !chromium) continue;
    const page = await browser.newPage();
    page.on('pageerror', (e) => fail('the page raised: ' + e.message));
    await page.evaluateOnNewDocument(() => {
      window.layoutShift = 0;
      if (!window.PerformanceObserver ||
          !PerformanceObserver.supportedEntryTypes.includes('layout-shift')) {
        return;
      }
      new PerformanceObserver((list) => {
        for (const shift of list.getEntries()) {
          window.layoutShift += shift.value;
          window.shifted = (window.shifted || []).concat(shift.sources.map((source) =>
            `${source.node && (source.node.id || source.node.className)} at ${shift.startTime}`));
        }
      }).observe({ type: 'layout-shift', buffered: true });
    });
    await page.setViewport({ width, height, deviceScaleFactor: scale, isMobile: touch,
      hasTouch: touch });
    await page.goto(url, { waitUntil: 'load' });
    await waitForText(page, 'Press SpaceBar to continue');
    await waitFor(page, 'the page shown',
        () => !document.documentElement.classList.contains('fitting'));
    const fit = await page.evaluate(() => {
      const box = (id) => {
        const r = document.getElementById(id).getBoundingClientRect();
        return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
      };
      const small = [...document.querySelectorAll('button, a[href], summary, input:not([hidden])')]
          .filter((target) => target.getClientRects().length > 0)
          .map((target) => [target.id || target.dataset.key || target.textContent.trim(),
            target.getBoundingClientRect()])
          .filter(([, r]) => r.width < 24 || r.height < 24)
          .map(([name, r]) => `${name} ${r.width}x${r.height}`);
      return { screen: box('screen'), keys: box('touch-keys'), small,
        scroll: document.documentElement.scrollWidth - document.documentElement.clientWidth,
        touchKeys: !document.getElementById('touch-keys').hidden, shift: window.layoutShift,
        shifted: window.shifted };
    });
    const what = `at ${width}x${height}${url === single ? ' (the one file)' : ''}`;
    const { screen } = fit;
    check(`the console is whole ${what}`, screen.left >= 0 && screen.top >= 0 &&
        screen.right <= width && screen.bottom <= height && fit.scroll <= 0, JSON.stringify(fit));
    check(`the touch keys are shown ${what} only on a touch screen`, fit.touchKeys === touch);
    if (touch) {
      check(`the touch keys are in the window ${what}`, fit.keys.bottom <= height,
          JSON.stringify(fit));
    }
    if (touch && width > height) {
      check(`the touch keys are beside the console ${what}`, fit.keys.left >= screen.right,
          JSON.stringify(fit));
    }
    check(`nothing moved as the page loaded ${what}`, fit.shift === 0, JSON.stringify(fit));
    check(`every target is 24 px or more ${what}`, fit.small.length === 0, fit.small.join(', '));
    if (touch) await expectAccessible(page, `the page ${what}`);
    if (touch && width < height && url === site.url) {
      const run = runNative(' abc\0\x4b\0\x4bX\0\x53\r\r\r', files);
      await type(page, ' ');
      await waitForText(page, 'File name:');
      await type(page, 'abc');
      await page.tap('[data-key="left"]');
      await page.tap('[data-key="left"]');
      await type(page, 'X');
      await page.tap('[data-key="del"]');
      check('a touch key keeps the focus in the console', (await focused(page)) === 'console');
      await type(page, '\r');
      await waitForText(page, 'Drive\\path:');
      await type(page, '\r');
      await compareScreen(page, 'the touch keys', run, 'Insert data disk');
    }
    if (width === 1400) {
      // Narrowed while the cursor is hidden (the title): no sideways scroll once it fits.
      await page.setViewport({ width: 390, height: 700 });
      await waitFor(page, 'the console fitted to a narrower window',
          () => document.getElementById('screen').getBoundingClientRect().right <= 390);
      const scroll = await page.evaluate(
          () => document.documentElement.scrollWidth - document.documentElement.clientWidth);
      check('no sideways scroll after the window narrowed', scroll <= 0, `${scroll} px`);
    }
    await page.close();
  }
}

// The bell's sound switched off stays off for the next visit.
// The toggle keeps its name; only its pressed state says on or off.
async function soundSetting(browser, site) {
  const state = async (page) => {
    const node = await page.accessibility.snapshot({ root: await page.$('#sound') });
    return `${node.role} "${node.name}", ${node.pressed ? 'pressed' : 'not pressed'}`;
  };
  const first = await openPage(browser, site.url);
  check('the sound is on at first', (await state(first)) === 'button "Sound", pressed',
      await state(first));
  await first.click('#sound');
  check('the sound is off once pressed', (await state(first)) === 'button "Sound", not pressed',
      await state(first));
  await first.close();
  const next = await openPage(browser, site.url);
  check('the sound is still off on the next visit',
      (await state(next)) === 'button "Sound", not pressed', await state(next));
  await next.click('#sound');
  await next.close();
}

// The one file, opened from disk, runs to a report; the site opened from disk where its worker
// cannot start says what to do.
async function fromDisk(browser, chromium) {
  const single = 'file://' + path.resolve(options.site, 'scribometrix.html');
  const page = await openPage(browser, single);
  await expectLicences(page, 'the one file');
  const run = runNative(' essay.txt\r\r\rsn', files);
  await give(page, 'essay.txt');
  await type(page, ' ');
  await toInsertDisk(page, 'essay.txt');
  await type(page, '\r');
  await waitForText(page, 'Send output to');
  await type(page, 's');
  await compareScreen(page, 'the one file from disk', run, 'Proof read another file');
  await type(page, 'n');
  await waitForEnd(page);
  await page.close();
  if (chromium) {
    const site = await openPage(browser, null);
    await site.goto('file://' + path.resolve(options.site, 'index.html'), { waitUntil: 'load' });
    await waitFor(site, 'the site from disk says what to do',
        () => document.getElementById('notice').textContent.includes('scribometrix.html'));
    await site.close();
  }
}

// ---- The runs -------------------------------------------------------------------------------

const site = await serveSite(options.site);
const reports = {};
for (const [name, executablePath] of [['Chromium', options.chromium], ['Firefox', options.firefox]]) {
  inBrowser(name);
  const chromium = name === 'Chromium';
  const profile = path.join(work, 'profile-' + name);
  const args = chromium ?
    ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--window-size=1400,900'] : [];
  if (chromium && process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    browser: chromium ? 'chrome' : 'firefox',
    executablePath,
    headless: true,
    userDataDir: profile,
    args,
    // Its crash reports and caches stay below the test's own directory too.
    env: { ...process.env, HOME: work, XDG_CONFIG_HOME: path.join(work, 'config'),
      XDG_CACHE_HOME: path.join(work, 'cache') },
    defaultViewport: { width: 1400, height: 760 },
    protocolTimeout: 120000,
  });
  const report = reports[name] = {};
  try {
    await tour(browser, site, chromium, report);
    await ownKeys(browser, site, chromium);
    await fromDisk(browser, chromium);
    await windows(browser, site, chromium);
    if (chromium) {
      await keyboardOnly(browser, site);
      await soundSetting(browser, site);
    }
  } finally {
    await browser.close();
  }
}
inBrowser('');
site.close();
console.log(`browser test: ${counts.checks} checks passed`);
for (const [name, report] of Object.entries(reports)) {
  const kb = (report.bytes / 1024).toFixed(0);
  // Outside the echo's paced first second, the page against the Linux build run headless.
  const ratio = (report.largeFileSeconds - 1) / report.nativeLargeFileSeconds;
  console.log(`  ${name}: first frame ${report.firstFrameMs.toFixed(0)} ms after the page was ` +
      `requested, the title revealed ${report.revealMs.toFixed(0)} ms later; ` +
      `the page downloaded ${kb} KiB in ${report.requests.length} requests ` +
      `(${report.requests.join(', ')})`);
  console.log(`  ${name}: a ${(large.length * 32 / 1e6).toFixed(1)} MB file read in ` +
      `${report.largeFileSeconds.toFixed(2)} s (the Linux build headless: ` +
      `${report.nativeLargeFileSeconds.toFixed(2)} s; after the paced second ` +
      `${ratio.toFixed(1)} times as long)`);
}
