// Writes the static site: the page with the licences of what it ships filled in, its script,
// style and icon, xterm.js, the program's worker and .wasm; and beside them scribometrix.html,
// the same page in one file (styles, scripts, the worker and the .wasm inlined) that runs when
// opened straight from disk.
//
//   node web/build_site.mjs --source web/site --xterm web/node_modules/@xterm/xterm
//       --licence LICENSE --program build-wasm --out build-web

import fs from 'node:fs';
import path from 'node:path';
import { parseArgs } from 'node:util';

const { values: options } = parseArgs({
  options: {
    source: { type: 'string' },
    xterm: { type: 'string' },
    licence: { type: 'string' },
    program: { type: 'string' },
    out: { type: 'string' },
  },
});
for (const name of ['source', 'xterm', 'licence', 'program', 'out']) {
  if (!options[name]) {
    console.error(`build_site: --${name} is required`);
    process.exit(2);
  }
}

const read = (file) => fs.readFileSync(file, 'utf8');
const escapeHtml = (text) =>
  text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
// Text placed inside <script> or <style>: nothing in it may close the element early.
function inlined(text, element) {
  if (text.toLowerCase().includes('</' + element)) {
    throw new Error(`a file to inline holds "</${element}"`);
  }
  return text;
}
// Replaces `from` exactly once (a function, so that `$` in the text stays as it is).
function replaceOnce(text, from, to) {
  const at = text.indexOf(from);
  if (at < 0 || text.indexOf(from, at + 1) >= 0) {
    throw new Error(`the page must hold ${JSON.stringify(from)} exactly once`);
  }
  return text.slice(0, at) + to + text.slice(at + from.length);
}

const source = (name) => path.join(options.source, name);
const xterm = (name) => path.join(options.xterm, name);
fs.mkdirSync(options.out, { recursive: true });

let page = read(source('index.html'));
page = replaceOnce(page, '@LICENCE_OWN@', escapeHtml(read(options.licence).trim()));
page = replaceOnce(page, '@LICENCE_XTERM@', escapeHtml(read(xterm('LICENSE')).trim()));
fs.writeFileSync(path.join(options.out, 'index.html'), page);
for (const name of ['page.js', 'page.css', 'favicon.svg']) {
  fs.copyFileSync(source(name), path.join(options.out, name));
}
fs.copyFileSync(xterm('lib/xterm.js'), path.join(options.out, 'xterm.js'));
fs.copyFileSync(xterm('css/xterm.css'), path.join(options.out, 'xterm.css'));
for (const name of ['scribometrix.js', 'scribometrix.wasm']) {
  fs.copyFileSync(path.join(options.program, name), path.join(options.out, name));
}

// The single file. The worker is started from a Blob of its source, which carries the .wasm
// as base64: a page opened from disk may start such a worker where it may not load one.
const wasm = fs.readFileSync(path.join(options.program, 'scribometrix.wasm')).toString('base64');
const workerSource =
  'var Module = { wasmBinary: Uint8Array.from(atob(' + JSON.stringify(wasm) + '), ' +
  '(c) => c.charCodeAt(0)) };\n' + read(path.join(options.program, 'scribometrix.js'));
const workerStart =
  'window.scribometrixWorkerUrl = URL.createObjectURL(new Blob([' +
  JSON.stringify(workerSource).replace(/<\//g, '<\\/') +
  '], { type: "text/javascript" }));';
const icon = 'data:image/svg+xml;base64,' +
  fs.readFileSync(source('favicon.svg')).toString('base64');
let single = page;
single = replaceOnce(single, 'href="favicon.svg"', `href="${icon}"`);
single = replaceOnce(single, '<link rel="stylesheet" href="xterm.css">',
  '<style>\n' + inlined(read(xterm('css/xterm.css')), 'style') + '</style>');
single = replaceOnce(single, '<link rel="stylesheet" href="page.css">',
  '<style>\n' + inlined(read(source('page.css')), 'style') + '</style>');
single = replaceOnce(single, '<script src="xterm.js"></script>',
  '<script>\n' + inlined(read(xterm('lib/xterm.js')), 'script') + '\n</script>');
single = replaceOnce(single, '<script src="page.js"></script>',
  '<script>\n' + workerStart + '\n</script>\n<script>\n' +
  inlined(read(source('page.js')), 'script') + '\n</script>');
fs.writeFileSync(path.join(options.out, 'scribometrix.html'), single);
