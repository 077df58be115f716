// The page's benchmark: the browser build in headless Chromium against the native program in a
// terminal, on the same file, both paced. Each run gives the file to drive C:, answers the
// prompts up to the insert-disk box, and times from its Enter to "Send output to" on the screen;
// the native run is the driver's own terminal scan (`scribo_bench --terminal-scan`). The two
// take turns, run after run, and the medians and their ratio are printed as the driver's table
// prints them. `bench/run` runs it after the driver when the site has been built (`make web`).
//
//   node bench/page.mjs --site build-web --driver build/scribo_bench --binary build/scribometrix
//       --dir TEXTS [--runs N] [--chromium /usr/bin/chromium]

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

const here = path.dirname(fileURLToPath(import.meta.url));
const { values: options } = parseArgs({
  options: {
    site: { type: 'string' },
    driver: { type: 'string' },
    binary: { type: 'string' },
    dir: { type: 'string' },
    runs: { type: 'string', default: '7' },
    chromium: { type: 'string', default: '/usr/bin/chromium' },
  },
});
for (const name of ['site', 'driver', 'binary', 'dir']) {
  if (!options[name]) {
    console.error(`page bench: --${name} is required`);
    process.exit(2);
  }
}
const runs = Math.max(1, Number(options.runs) | 0);
const puppeteer = createRequire(path.join(here, '..', 'web', 'package.json'))('puppeteer-core');

// 76 MB of the LF prose, the size the page was first measured with.
const kBytes = 76 * 1000 * 1000;
const name = 'PAGE76.TXT';
const file = path.join(options.dir, name);
if (!fs.existsSync(file) || fs.statSync(file).size !== kBytes) {
  const prose = fs.readFileSync(path.join(options.dir, 'LF100.TXT'));
  fs.writeFileSync(file, prose.subarray(0, kBytes));
}

// The site from the loopback interface, as a static server gives it.
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.svg': 'image/svg+xml' };
const root = path.resolve(options.site);
const server = http.createServer((request, response) => {
  const wanted = new URL(request.url, 'http://localhost').pathname;
  const served = path.join(root, wanted === '/' ? 'index.html' : path.normalize(wanted));
  if (!served.startsWith(root + path.sep) || !fs.existsSync(served)) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { 'Content-Type': types[path.extname(served)] || 'text/plain' });
  response.end(fs.readFileSync(served));
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/`;

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'scribometrix-page-bench-'));
const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--window-size=1400,900'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({
  executablePath: options.chromium, headless: true, userDataDir: path.join(work, 'profile'), args,
  env: { ...process.env, HOME: work }, defaultViewport: { width: 1400, height: 760 },
  protocolTimeout: 120000,
});
const version = await browser.version();

// Whether the screen shows `text`, read from xterm.js's rows.
const shows = (text) => [...document.querySelectorAll('#screen .xterm-rows > div')]
    .some((row) => row.textContent.replace(/\u00a0/g, ' ').includes(text));
async function waitForText(page, text) {
  await page.waitForFunction(shows, { timeout: 120000, polling: 'raf' }, text);
}
async function type(page, keys) {
  await page.focus('#screen .xterm-helper-textarea');
  for (const c of keys) {
    if (c === '\r') await page.keyboard.press('Enter');
    else await page.keyboard.type(c);
  }
}

// One run of the page: seconds from the Enter at the insert-disk box to the output choice.
async function pageScan() {
  const page = await browser.newPage();
  await page.goto(url, { waitUntil: 'load' });
  await waitForText(page, 'Press SpaceBar to continue');
  const picker = await page.$('#files');
  await picker.uploadFile(file);
  await page.waitForFunction((listed) => [...document.querySelectorAll('#drive-list li')]
      .some((li) => li.textContent.startsWith(listed)), { timeout: 60000 }, name);
  await type(page, ' ');
  await waitForText(page, 'File name:');
  await type(page, name + '\r');
  await waitForText(page, 'Drive\\path:');
  await type(page, '\r');
  await waitForText(page, 'Insert data disk');
  const start = performance.now();
  await type(page, '\r');
  await waitForText(page, 'Send output to');
  const seconds = (performance.now() - start) / 1000;
  await page.close();
  return seconds;
}

function nativeScan() {
  const out = execFileSync(options.driver, ['--terminal-scan', options.binary, options.dir, name]);
  return Number(out.toString().trim());
}

const median = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const paged = [];
const native = [];
try {
  await pageScan();  // the first load compiles the program: not counted
  for (let i = 0; i < runs; ++i) {
    native.push(nativeScan());
    paged.push(await pageScan());
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
const p = median(paged);
const n = median(native);
const ratio = p / n;
const cell = (s, width) => s.padEnd(width);
console.log(`\nThe page (${version}), medians of ${runs} ` +
    'runs, each side paced:\n');
console.log(cell('page scan', 15) + cell('prose LF 76 MB', 20) + cell(`${(p * 1e3).toFixed(1)} ms`, 20) +
    cell(`terminal ${(n * 1e3).toFixed(1)} ms`, 25) + cell(ratio.toFixed(2), 8) + cell('<= 1.25', 9) +
    (ratio <= 1.25 ? 'met' : 'MISSED'));
