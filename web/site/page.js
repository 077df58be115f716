// The page around the program: xterm.js draws the 80 x 25 console and sends the keys; the
// program runs in a worker (scribometrix.js and its .wasm) and gets the visitor's files as
// drive C:; what it prints on LPT1 is shown here and offered as LPT1.TXT.
'use strict';

(function () {
  const screen = document.getElementById('screen');
  const notice = document.getElementById('notice');
  const breakButton = document.getElementById('break');
  const runAgainButton = document.getElementById('run-again');
  const filePicker = document.getElementById('files');
  const driveList = document.getElementById('drive-list');
  const printerEmpty = document.getElementById('printer-empty');
  const printerOutput = document.getElementById('printer-output');
  const printerDownload = document.getElementById('printer-download');

  const term = new Terminal({
    cols: 80,
    rows: 25,
    scrollback: 0,
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", "Courier New", monospace',
    fontSize: 16,
    lineHeight: 1,
    letterSpacing: 0,
    cursorBlink: true,
    macOptionIsMeta: true,
    theme: { background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa' },
  });
  term.open(screen);

  // Everything the visitor has given drive C:, by name, for every run of the program.
  const drive = new Map();
  const printed = [];  // every document LPT1 has printed since the page was loaded
  let worker = null;
  let firstFrame = true;

  function say(text) {
    notice.textContent = text;
  }

  function send(message, transfer) {
    if (worker) worker.postMessage(message, transfer || []);
  }

  function showDrive() {
    driveList.replaceChildren();
    for (const [name, entry] of [...drive].sort((a, b) => (a[0] < b[0] ? -1 : 1))) {
      const item = document.createElement('li');
      item.textContent = entry.folder ? name + '\\' : name + '  (' + entry.file.size + ' bytes)';
      driveList.appendChild(item);
    }
  }

  function addEntries(entries) {
    for (const entry of entries) drive.set(entry.name, entry);
    showDrive();
    send({ type: 'entries', entries });
  }

  function showPrinted(bytes, preview) {
    printed.push(bytes);
    printerEmpty.hidden = true;
    printerOutput.hidden = false;
    printerOutput.textContent += preview;
    if (printerDownload.href) URL.revokeObjectURL(printerDownload.href);
    printerDownload.href = URL.createObjectURL(new Blob(printed, { type: 'text/plain' }));
    printerDownload.hidden = false;
  }

  function ended() {
    worker.terminate();
    worker = null;
    breakButton.disabled = true;
    runAgainButton.hidden = false;
    runAgainButton.focus();
    say('The program has ended.');
  }

  function start() {
    say('');
    runAgainButton.hidden = true;
    breakButton.disabled = false;
    term.reset();
    try {
      worker = new Worker('scribometrix.js');
    } catch (e) {
      say('This browser does not start the program from this page (' + e.message +
          '); serve the folder with any web server instead.');
      return;
    }
    worker.onmessage = (event) => {
      const message = event.data;
      if (message.type === 'terminal') {
        term.write(message.bytes);
        if (firstFrame) {
          firstFrame = false;
          performance.mark('scribometrix-first-frame');
        }
      } else if (message.type === 'printed') {
        showPrinted(message.bytes, message.preview);
      } else if (message.type === 'refused') {
        say('Drive C: cannot hold a file named "' + message.name + '".');
      } else if (message.type === 'ended') {
        ended();
      }
    };
    worker.onerror = (event) => {
      say('The program could not run: ' + (event.message || 'its worker failed to load') + '.');
    };
    send({ type: 'entries', entries: [...drive.values()] });
    term.focus();
  }

  term.onData((data) => {
    const bytes = new TextEncoder().encode(data);
    send({ type: 'keys', bytes }, [bytes.buffer]);
  });
  // Ctrl+Break: Ctrl+Pause, which browsers report as the key "Cancel".
  term.attachCustomKeyEventHandler((event) => {
    if (event.key === 'Cancel' || (event.key === 'Pause' && event.ctrlKey)) {
      if (event.type === 'keydown') send({ type: 'break' });
      event.preventDefault();
      return false;
    }
    return true;
  });
  breakButton.addEventListener('click', () => {
    send({ type: 'break' });
    term.focus();
  });
  runAgainButton.addEventListener('click', start);

  filePicker.addEventListener('change', () => {
    addEntries([...filePicker.files].map((file) => ({ name: file.name, file })));
    filePicker.value = '';
    term.focus();
  });

  // Drag and drop: files, and folders, which drive C: holds as empty directories.
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', (event) => {
    if (event.relatedTarget === null) document.body.classList.remove('dragging');
  });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    const entries = [];
    for (const item of event.dataTransfer.items) {
      if (item.kind !== 'file') continue;
      const file = item.getAsFile();
      const found = item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
      if (found && found.isDirectory) entries.push({ name: found.name, folder: true });
      else if (file) entries.push({ name: file.name, file });
    }
    addEntries(entries);
    term.focus();
  });

  start();
})();
