// Writes the static site: the page with the licences of what it ships filled in, its script,
// style and icon, xterm.js, the program's worker and .wasm; and beside them scribometrix.html,
// the same page in one file (styles, scripts, the worker and the .wasm inlined) that runs when
// opened straight from disk.
//
//   node web/build_site.mjs --source web/site --xterm web/node_modules/@xterm/xterm
//       --licence LICENSE --program build-wasm --out build-web
//       (--emscripten-copyright /usr/share/doc/emscripten/copyright | --emscripten-root DIR)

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
    'emscripten-copyright': { type: 'string' },
    'emscripten-root': { type: 'string' },
  },
});
for (const name of ['source', 'xterm', 'licence', 'program', 'out']) {
  if (!options[name]) {
    console.error(`build_site: --${name} is required`);
    process.exit(2);
  }
}
if (!options['emscripten-copyright'] && !options['emscripten-root']) {
  console.error('build_site: --emscripten-copyright or --emscripten-root is required');
  process.exit(2);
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

// The code of Emscripten's that the worker and its .wasm carry: its runtime, libc++ and
// libc++abi, and musl's C library. Each as the notice to show: its copyright and its licence.
const runtimeParts = [
  { id: 'emscripten', title: 'Emscripten runtime (MIT or NCSA)', files: '*', file: 'LICENSE' },
  { id: 'libcxx', title: 'libc++ and libc++abi (Apache-2.0 WITH LLVM-exception)',
    files: ['system/lib/libcxx/*', 'system/lib/libcxxabi/*'],
    file: 'system/lib/libcxx/LICENSE.TXT' },
  { id: 'musl', title: 'musl libc (MIT)', files: 'system/lib/libc/musl/*',
    file: 'system/lib/libc/musl/COPYRIGHT' },
];

// A Debian copyright file (machine-readable format): its paragraphs, each a map of its fields,
// a field's lines without their leading blank and with " ." as an empty line.
function readCopyright(file) {
  return read(file).split(/\n[ \t]*\n/).map((paragraph) => {
    const fields = new Map();
    let name = null;
    for (const line of paragraph.split('\n')) {
      if (/^\s/.test(line) && name) {
        const text = line.slice(1);
        fields.get(name).push(text.trim() === '.' ? '' : text);
      } else if (line.includes(':')) {
        name = line.slice(0, line.indexOf(':'));
        fields.set(name, [line.slice(line.indexOf(':') + 1).trim()]);
      }
    }
    return fields;
  });
}

// The notice of the files `pattern` in a Debian copyright file: who holds the copyright, the
// grant, and the full text of each licence named (from its own paragraph, or the file that
// paragraph refers to) unless it is among those `shown` already.
function debianNotice(paragraphs, pattern, shown) {
  const part = paragraphs.find((fields) => fields.has('Files') &&
      fields.get('Files').join(' ').split(/\s+/).includes(pattern));
  if (!part) throw new Error(`the copyright file has no paragraph for ${pattern}`);
  const [licence, ...exception] = part.get('License');
  const lines = ['Files: ' + pattern, 'Copyright:', ...part.get('Copyright').filter((l) => l)];
  if (part.has('License-Grant')) lines.push('', ...part.get('License-Grant').filter((l) => l));
  lines.push('', 'License: ' + licence);
  if (exception.length > 0) lines.push('', ...exception);
  for (const name of licence.split(/ or | and | with /i).map((n) => n.trim())) {
    const text = paragraphs.find((fields) => !fields.has('Files') && fields.has('License') &&
        fields.get('License')[0] === name);
    if (!text || shown.has(name)) continue;  // an exception, whose text the paragraph holds
    shown.add(name);
    const body = text.get('License').slice(1);
    lines.push('', `---- ${name} ----`, '');
    if (body.length > 0) lines.push(...body);
    else if (text.has('Reference')) lines.push(read(text.get('Reference')[0].trim()).trim());
    else throw new Error(`the copyright file has no text for the licence ${name}`);
  }
  return lines.join('\n');
}

function runtimeNotices() {
  if (options['emscripten-copyright']) {
    const paragraphs = readCopyright(options['emscripten-copyright']);
    return runtimeParts.map((part) => {
      const shown = new Set();
      const notices = [].concat(part.files).map((files) => debianNotice(paragraphs, files, shown));
      return { ...part, text: notices.join('\n\n') };
    });
  }
  return runtimeParts.map((part) => ({ ...part,
    text: read(path.join(options['emscripten-root'], part.file)).trim() }));
}

const source = (name) => path.join(options.source, name);
const xterm = (name) => path.join(options.xterm, name);
fs.mkdirSync(options.out, { recursive: true });

let page = read(source('index.html'));
page = replaceOnce(page, '@LICENCE_OWN@', escapeHtml(read(options.licence).trim()));
page = replaceOnce(page, '@LICENCE_XTERM@', escapeHtml(read(xterm('LICENSE')).trim()));
const runtimeDetails = runtimeNotices().map((part) =>
  `<details>\n        <summary>${escapeHtml(part.title)}</summary>\n        ` +
  `<pre id="licence-${part.id}">${escapeHtml(part.text)}</pre>\n      </details>`);
page = replaceOnce(page, '@LICENCES_RUNTIME@', runtimeDetails.join('\n      '));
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
