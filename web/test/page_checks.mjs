// What the browser test does with a page and with the Linux build: the Linux build run headless
// on keys and files, the page's screen read from xterm.js's DOM and compared with its snapshots,
// keys typed, files given, and the checks counted.

import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

const setup = { native: '', work: '', files: '', browser: '' };
export const counts = { checks: 0 };

// The Linux build, the test's own directory and the folder of the files the cases give.
export function configure({ native, work, files }) {
  Object.assign(setup, { native, work, files });
}

// The browser the cases run in now, named in the messages.
export function inBrowser(name) {
  setup.browser = name;
}

export function fail(message) {
  console.error('browser test' + (setup.browser ? ' in ' + setup.browser : '') + ': ' + message);
  process.exit(1);
}

export function check(what, ok, detail = '') {
  counts.checks += 1;
  if (!ok) fail(what + (detail ? ': ' + detail : ''));
}

// ---- The Linux build, headless --------------------------------------------------------------

// The snapshots of a headless run, each as its rows; and the bytes printed on LPT1.
export function runNative(keys, cwd) {
  const printer = path.join(setup.work, 'lpt1-' + Math.random().toString(36).slice(2));
  const began = process.hrtime.bigint();
  const result = spawnSync(setup.native, [], {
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
  return { screens, printed, seconds: Number(process.hrtime.bigint() - began) / 1e9 };
}

// The `n`-th snapshot (0 first) that holds `marker`.
export function snapshotWith(run, marker, n = 0) {
  const found = run.screens.filter((rows) => rows.some((row) => row.includes(marker)));
  if (found.length <= n) fail(`the Linux run shows no screen #${n + 1} with "${marker}"`);
  return found[n];
}

// ---- The page ---------------------------------------------------------------------------------

// The screen's rows as xterm.js's DOM shows them, trailing blanks and trailing empty rows
// left out as in the headless snapshots.
export async function screenRows(page) {
  const rows = await page.$$eval('#screen .xterm-rows > div',
      (divs) => divs.map((div) => div.textContent));
  const trimmed = rows.map((row) => row.replace(/\u00a0/g, ' ').replace(/ +$/, ''));
  while (trimmed.length > 0 && trimmed[trimmed.length - 1] === '') trimmed.pop();
  return trimmed;
}

export function dump(rows) {
  return rows.map((row, i) => String(i + 1).padStart(2) + '|' + row).join('\n');
}

// Waits until the screen shows `text` (generous deadline: the machine may be loaded).
export async function waitForText(page, text, timeoutMs = 60000) {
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

export async function waitFor(page, what, predicate, timeoutMs = 60000) {
  try {
    await page.waitForFunction(predicate, { timeout: timeoutMs, polling: 50 });
  } catch (e) {
    fail(`${what}: ${e.message}\nthe screen:\n${dump(await screenRows(page))}`);
  }
}

export function expectSame(what, actual, expected) {
  counts.checks += 1;
  const a = JSON.stringify(actual);
  const b = JSON.stringify(expected);
  if (a !== b) {
    fail(`${what}: the page differs from the Linux build\n-- page:\n${dump(actual)}\n` +
        `-- Linux build:\n${dump(expected)}`);
  }
}

// Compares the screen shown now with the Linux build's snapshot.
export async function compareScreen(page, what, run, marker, n = 0) {
  expectSame(what, await waitForText(page, marker), snapshotWith(run, marker, n));
}

// A stop screen: what the Linux build shows headless, then the key-wait notice that only a
// terminal gets, on the next row or the one after a line end.
export async function compareStopScreen(page, what, run) {
  const rows = await waitForText(page, 'Hit any key to return to system');
  const headless = run.screens[run.screens.length - 1];
  expectSame(what, rows.slice(0, headless.length), headless);
  const below = rows.slice(headless.length);
  counts.checks += 1;
  if (below[below.length - 1] !== 'Hit any key to return to system' || below.length > 2 ||
      below.slice(0, -1).some((row) => row !== '')) {
    fail(`${what}: more than the key-wait notice below the stop\n${dump(rows)}`);
  }
}

// Types into the terminal, which takes the focus first (a click on the page may have moved it).
export async function type(page, text) {
  await page.focus('#screen .xterm-helper-textarea');
  for (const c of text) {
    if (c === '\r') await page.keyboard.press('Enter');
    else await page.keyboard.type(c);
  }
}

// From the file name prompt to the insert-disk box: `name` answered, no prefix.
export async function toInsertDisk(page, name) {
  await waitForText(page, 'File name:');
  await type(page, name + '\r');
  await waitForText(page, 'Drive\\path:');
  await type(page, '\r');
  await waitForText(page, 'Insert data disk');
}

export async function give(page, ...names) {
  const picker = await page.$('#files');
  await picker.uploadFile(...names.map((name) => path.join(setup.files, name)));
  for (const name of names) {
    const listed = `${name}  (${fs.statSync(path.join(setup.files, name)).size} bytes)`;
    await waitFor(page, `drive C: lists ${listed}`,
        `[...document.querySelectorAll('#drive-list li')].some((li) =>
           li.textContent === ${JSON.stringify(listed)})`);
  }
}

export async function waitForEnd(page) {
  await waitFor(page, 'the Run again button', () => {
    const button = document.getElementById('run-again');
    return button && !button.hidden;
  });
}

// The stop's key wait begins after its pause and drops the keys typed before: a key is typed
// until the run ends.
export async function hitKeyUntilEnd(page) {
  const deadline = Date.now() + 60000;
  while (Date.now() < deadline) {
    await type(page, 'x');
    const ended = await page.$eval('#run-again', (button) => !button.hidden);
    if (ended) return;
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  fail('the stop never took a key');
}

export async function runAgain(page) {
  await page.click('#run-again');
  await waitForText(page, 'Press SpaceBar to continue');
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// LPT1.TXT as the page offers it for download.
export async function offeredPrintout(page) {
  const bytes = await page.evaluate(async () => {
    const response = await fetch(document.getElementById('printer-download').href);
    return [...new Uint8Array(await response.arrayBuffer())];
  });
  return Buffer.from(bytes);
}

export function expectPrintout(what, bytes, expected) {
  counts.checks += 1;
  if (!bytes.equals(expected)) {
    fail(`${what} differs from what the Linux build prints:\n` +
        JSON.stringify(bytes.toString('latin1')) + '\n' + JSON.stringify(expected.toString('latin1')));
  }
}

// Every name and value in the page's accessibility tree.
export function accessibleText(node, into = []) {
  if (!node) return into;
  if (node.name) into.push(String(node.name));
  if (node.value) into.push(String(node.value));
  for (const child of node.children || []) accessibleText(child, into);
  return into;
}

// A screen reader can read `text`: a node of Chromium's accessibility tree holds it.
export async function expectReadable(page, what, text) {
  counts.checks += 1;
  const deadline = Date.now() + 15000;
  for (;;) {
    const tree = await page.accessibility.snapshot({ interestingOnly: false });
    const names = accessibleText(tree).map((name) => name.replace(/\s+/g, ' '));
    if (names.some((name) => name.includes(text))) return;
    if (Date.now() > deadline) fail(`${what}: no node of the accessibility tree holds "${text}"`);
    await sleep(100);
  }
}

// axe-core finds nothing against WCAG 2.2 AA or its best practices on the page as it is now.
const axeSource = fs.readFileSync(path.join(path.dirname(new URL(import.meta.url).pathname),
    '../node_modules/axe-core/axe.min.js'), 'utf8');
export async function expectAccessible(page, what) {
  counts.checks += 1;
  if (!(await page.evaluate(() => typeof window.axe !== 'undefined'))) {
    await page.evaluate(axeSource);
  }
  const violations = await page.evaluate(async () => {
    const result = await window.axe.run(document, {
      runOnly: { type: 'tag',
        values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice'] },
    });
    return result.violations.map((v) =>
      `${v.id} (${v.impact}): ${v.help}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  });
  if (violations.length > 0) fail(`${what}: axe-core finds\n  ${violations.join('\n  ')}`);
}

export const focused = (page) => page.evaluate(() => {
  const element = document.activeElement;
  if (element && element.classList.contains('xterm-helper-textarea')) return 'console';
  return element ? element.id || element.tagName : '';
});
export const bells = (page) => page.$eval('#screen', (screen) => Number(screen.dataset.bells || 0));

export async function openPage(browser, url) {
  const page = await browser.newPage();
  page.on('pageerror', (e) => fail('the page raised: ' + e.message));
  page.on('console', (m) => {
    if (m.type() === 'error') console.error('page console: ' + m.text());
  });
  if (url) {
    await page.goto(url, { waitUntil: 'load' });
    await waitForText(page, 'Press SpaceBar to continue');
  }
  return page;
}

export async function press(page, ...keys) {
  for (const key of keys.slice(0, -1)) await page.keyboard.down(key);
  await page.keyboard.press(keys[keys.length - 1]);
  for (const key of keys.slice(0, -1).reverse()) await page.keyboard.up(key);
}
