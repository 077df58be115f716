// Whole-program test of the browser build in headless Chromium: the page is loaded from a local
// server, files are given to drive C:, keys are typed into xterm.js, and the 25 rows read from
// xterm.js's DOM are compared with the snapshots of the Linux build run headless on the same
// files and keys; the printer's download is compared with the bytes the Linux build prints.
//
//   node web/test/browser_test.mjs --site build-web --native build/scribometrix
//       [--chromium /usr/bin/chromium] [--screenshot docs/images/web.png]

import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';

import { serveSite } from './static_server.mjs';

const { values: options } = parseArgs({
  options: {
    site: { type: 'string' },
    native: { type: 'string' },
    chromium: { type: 'string', default: '/usr/bin/chromium' },
    screenshot: { type: 'string' },
  },
});

function fail(message) {
  console.error('browser test: ' + message);
  process.exit(1);
}

if (!options.site || !options.native) fail('--site and --native are required');
options.native = path.resolve(options.native);
for (const [what, file] of [
  ['the site (make web)', path.join(options.site, 'index.html')],
  ['the site\'s program (make web)', path.join(options.site, 'scribometrix.wasm')],
  ['the Linux build', options.native],
  ['Chromium', options.chromium],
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

// ---- The Linux build, headless --------------------------------------------------------------

// The snapshots of a headless run, each as its rows; and the bytes printed on LPT1.
function runNative(keys, cwd) {
  const printer = path.join(work, 'lpt1-' + Math.random().toString(36).slice(2));
  const result = spawnSync(options.native, [], {
    cwd,
    input: Buffer.from(keys, 'latin1'),
    env: { ...process.env, SCRIBOMETRIX_LPT1: printer },
    timeout: 60000,
    maxBuffer: 256 * 1024 * 1024,
  });
  if (result.status !== 0) {
    fail(`the Linux build failed (${result.error || 'status ' + result.status}): ${result.stderr}`);
  }
  const screens = result.stdout.toString('utf8').split('\f\n').slice(0, -1)
      .map((text) => text.split('\n').slice(0, -1));
  const printed = fs.existsSync(printer) ? fs.readFileSync(printer) : Buffer.alloc(0);
  return { screens, printed };
}

// The `n`-th snapshot (0 first) that holds `marker`.
function snapshotWith(run, marker, n = 0) {
  const found = run.screens.filter((rows) => rows.some((row) => row.includes(marker)));
  if (found.length <= n) fail(`the Linux run shows no screen #${n + 1} with "${marker}"`);
  return found[n];
}

// ---- The page ---------------------------------------------------------------------------------

// The screen's rows as xterm.js's DOM shows them, trailing blanks and trailing empty rows
// left out as in the headless snapshots.
async function screenRows(page) {
  const rows = await page.$$eval('#screen .xterm-rows > div',
      (divs) => divs.map((div) => div.textContent));
  const trimmed = rows.map((row) => row.replace(/\u00a0/g, ' ').replace(/ +$/, ''));
  while (trimmed.length > 0 && trimmed[trimmed.length - 1] === '') trimmed.pop();
  return trimmed;
}

function dump(rows) {
  return rows.map((row, i) => String(i + 1).padStart(2) + '|' + row).join('\n');
}

// Waits until the screen shows `text` (generous deadline: the machine may be loaded).
async function waitForText(page, text, timeoutMs = 60000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const rows = await screenRows(page);
    if (rows.some((row) => row.includes(text))) return rows;
    if (Date.now() > deadline) {
      fail(`the page never showed "${text}"; the screen:\n${dump(rows)}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

async function waitFor(page, what, predicate, timeoutMs = 60000) {
  try {
    await page.waitForFunction(predicate, { timeout: timeoutMs, polling: 50 });
  } catch (e) {
    fail(`${what}: ${e.message}\nthe screen:\n${dump(await screenRows(page))}`);
  }
}

let checks = 0;
function expectSame(what, actual, expected) {
  checks += 1;
  const a = JSON.stringify(actual);
  const b = JSON.stringify(expected);
  if (a !== b) {
    fail(`${what}: the page differs from the Linux build\n-- page:\n${dump(actual)}\n` +
        `-- Linux build:\n${dump(expected)}`);
  }
}

// Compares the screen shown now with the Linux build's snapshot.
async function compareScreen(page, what, run, marker, n = 0) {
  expectSame(what, await waitForText(page, marker), snapshotWith(run, marker, n));
}

// A stop screen: what the Linux build shows headless, then the key-wait notice that only a
// terminal gets, on the next row or the one after a line end.
async function compareStopScreen(page, what, run) {
  const rows = await waitForText(page, 'Hit any key to return to system');
  const headless = run.screens[run.screens.length - 1];
  expectSame(what, rows.slice(0, headless.length), headless);
  const below = rows.slice(headless.length);
  checks += 1;
  if (below[below.length - 1] !== 'Hit any key to return to system' || below.length > 2 ||
      below.slice(0, -1).some((row) => row !== '')) {
    fail(`${what}: more than the key-wait notice below the stop\n${dump(rows)}`);
  }
}

// Types into the terminal, which takes the focus first (a click on the page may have moved it).
async function type(page, text) {
  await page.focus('#screen .xterm-helper-textarea');
  for (const c of text) {
    if (c === '\r') await page.keyboard.press('Enter');
    else await page.keyboard.type(c);
  }
}

// From the file name prompt to the insert-disk box: `name` answered, no prefix.
async function toInsertDisk(page, name) {
  await waitForText(page, 'File name:');
  await type(page, name + '\r');
  await waitForText(page, 'Drive\\path:');
  await type(page, '\r');
  await waitForText(page, 'Insert data disk');
}

async function give(page, ...names) {
  const picker = await page.$('#files');
  await picker.uploadFile(...names.map((name) => path.join(files, name)));
  for (const name of names) {
    const listed = `${name}  (${fs.statSync(path.join(files, name)).size} bytes)`;
    await waitFor(page, `drive C: lists ${listed}`,
        `[...document.querySelectorAll('#drive-list li')].some((li) =>
           li.textContent === ${JSON.stringify(listed)})`);
  }
}

async function waitForEnd(page) {
  await waitFor(page, 'the Run again button', () => {
    const button = document.getElementById('run-again');
    return button && !button.hidden;
  });
}

// The stop's key wait begins after its pause and drops the keys typed before: a key is typed
// until the run ends.
async function hitKeyUntilEnd(page) {
  const deadline = Date.now() + 60000;
  while (Date.now() < deadline) {
    await type(page, 'x');
    const ended = await page.$eval('#run-again', (button) => !button.hidden);
    if (ended) return;
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  fail('the stop never took a key');
}

async function runAgain(page) {
  await page.click('#run-again');
  await waitForText(page, 'Press SpaceBar to continue');
}

// ---- The runs -------------------------------------------------------------------------------

const site = await serveSite(options.site);
const profile = path.join(work, 'profile');
const downloads = path.join(work, 'downloads');
fs.mkdirSync(downloads);
const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--window-size=1400,900'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({
  executablePath: options.chromium,
  headless: true,
  userDataDir: profile,
  args,
  // Its crash reports and font cache stay below the test's own directory too.
  env: { ...process.env, HOME: work, XDG_CONFIG_HOME: path.join(work, 'config'),
    XDG_CACHE_HOME: path.join(work, 'cache') },
  defaultViewport: { width: 1400, height: 760 },
  protocolTimeout: 120000,
});
const report = {};
try {
  const page = await browser.newPage();
  page.on('pageerror', (e) => fail('the page raised: ' + e.message));
  page.on('console', (m) => {
    if (m.type() === 'error') console.error('page console: ' + m.text());
  });
  page.on('workercreated', (worker) => {
    worker.on('console', (m) => console.error('worker console: ' + m.text()));
  });
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });

  // 1. A missing file put right, the printer, Y for another file by its alias, the screen.
  site.resetCount();
  await page.goto(site.url, { waitUntil: 'load' });
  await waitForText(page, 'Press SpaceBar to continue');
  report.firstFrameMs = await page.evaluate(
      () => performance.getEntriesByName('scribometrix-first-frame')[0].startTime);
  // The reveal pauses about 12 ms at each of its some 50 steps; a loaded machine is only slower.
  report.revealMs = await page.evaluate(() => performance.now()) - report.firstFrameMs;
  checks += 1;
  if (report.revealMs < 400) fail(`the title was revealed in ${report.revealMs} ms, without pauses`);
  report.bytes = site.bytesServed();
  report.requests = site.requests();
  const tour = runNative(' missing.txt\r\r\ressay.txt\rp\rymeetin~1.txt\r\r\rsn', files);
  await compareScreen(page, 'the title', tour, 'Press SpaceBar to continue');
  await type(page, ' ');
  await waitForText(page, 'File name:');
  await type(page, 'missing.txt\r');
  await waitForText(page, 'Drive\\path:');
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
  await type(page, 'y');
  await waitFor(page, 'the printer download', () => {
    const link = document.getElementById('printer-download');
    return link && !link.hidden;
  });
  await page.click('#printer-download');
  const download = path.join(downloads, 'LPT1.TXT');
  const deadline = Date.now() + 30000;
  while (!fs.existsSync(download) && Date.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  if (!fs.existsSync(download)) fail('no LPT1.TXT was downloaded');
  checks += 1;
  if (!fs.readFileSync(download).equals(tour.printed)) {
    fail('LPT1.TXT differs from what the Linux build prints:\n' +
        JSON.stringify(fs.readFileSync(download).toString('latin1')) + '\n' +
        JSON.stringify(tour.printed.toString('latin1')));
  }
  const shown = await page.$eval('#printer-output', (pre) => pre.textContent);
  checks += 1;
  if (!shown.includes('Reader index level:')) fail('the printed report is not shown: ' + shown);
  await toInsertDisk(page, 'meetin~1.txt');
  await type(page, '\r');
  await waitForText(page, 'Send output to');
  await type(page, 's');
  await compareScreen(page, 'the report on the screen', tour, 'Proof read another file', 1);
  if (options.screenshot) await page.screenshot({ path: options.screenshot });
  await type(page, 'n');
  await waitForEnd(page);
  expectSame('the last screen', await screenRows(page), []);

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
  const brk = runNative(' abc\x03', files);
  await type(page, ' ');
  await waitForText(page, 'File name:');
  await type(page, 'abc');
  await page.focus('#screen .xterm-helper-textarea');
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyC');
  await page.keyboard.up('Control');
  await compareStopScreen(page, 'the break', brk);
  await hitKeyUntilEnd(page);

  // 3. A dropped folder is a directory; a file that can no longer be read is a bad disk.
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

  // 4. A large file.
  await runAgain(page);
  const big = runNative(' large.txt\r\r\rsn', files);
  await give(page, 'large.txt');
  await type(page, ' ');
  await toInsertDisk(page, 'large.txt');
  const started = Date.now();
  await type(page, '\r');
  await waitForText(page, 'Send output to', 180000);
  report.largeFileSeconds = (Date.now() - started) / 1000;
  await type(page, 's');
  await compareScreen(page, 'the report of the large file', big, 'Proof read another file');
  await type(page, 'n');
  await waitForEnd(page);
} finally {
  await browser.close();
  site.close();
}
const kb = (report.bytes / 1024).toFixed(0);
console.log(`browser test: ${checks} checks passed`);
console.log(`  first frame ${report.firstFrameMs.toFixed(0)} ms after the page was requested, ` +
    `the title revealed ${report.revealMs.toFixed(0)} ms later; ` +
    `the page downloaded ${kb} KiB in ${report.requests.length} requests ` +
    `(${report.requests.join(', ')})`);
console.log(`  a ${(large.length * 32 / 1e6).toFixed(1)} MB file read in ` +
    `${report.largeFileSeconds.toFixed(1)} s`);
