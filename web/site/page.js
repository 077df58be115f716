// The page around the program: xterm.js draws the 80 x 25 console and sends the keys; the
// program runs in a worker (scribometrix.js and its .wasm) and gets the visitor's files as
// drive C:; what it prints on LPT1 is shown here and offered as LPT1.TXT. The screen's text is
// mirrored for screen readers, the console is sized to the window, and the page's controls are
// reachable from the keyboard without taking a key from the program.
'use strict';

(function () {
  const screen = document.getElementById('screen');
  const notice = document.getElementById('notice');
  const controls = document.getElementById('controls');
  const addFilesButton = document.getElementById('add-files');
  const breakButton = document.getElementById('break');
  const runAgainButton = document.getElementById('run-again');
  const soundButton = document.getElementById('sound');
  const filePicker = document.getElementById('files');
  const driveList = document.getElementById('drive-list');
  const printerStatus = document.getElementById('printer-status');
  const printerOutput = document.getElementById('printer-output');
  const printerDownload = document.getElementById('printer-download');
  const touchKeys = document.getElementById('touch-keys');
  const screenText = document.getElementById('screen-text');
  const announcer = document.getElementById('announce');

  const kRows = 25;
  const kBaseFontSize = 16;
  const term = new Terminal({
    cols: 80,
    rows: kRows,
    scrollback: 0,
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", "Courier New", monospace',
    fontSize: kBaseFontSize,
    lineHeight: 1,
    letterSpacing: 0,
    cursorBlink: true,
    macOptionIsMeta: true,
    theme: { background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa' },
  });
  term.open(screen);
  // The way out of the console, for screen readers as they enter it.
  term.textarea.setAttribute('aria-describedby', 'keyboard-hint');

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

  // ---- Keys ----------------------------------------------------------------------------------

  const encoder = new TextEncoder();
  let keysSent = 0;  // pieces of key bytes sent to this run
  function sendKeys(text) {
    const bytes = encoder.encode(text);
    send({ type: 'keys', bytes }, [bytes.buffer]);
    keysSent += 1;
    keysTyped(keysSent);
  }

  // Keys the program owns that xterm.js sends in another form or not at all, as the sequences
  // a terminal with unambiguous keys sends (Ctrl with the key's code).
  function ownKeyBytes(event) {
    if (event.altKey && !event.ctrlKey && !event.metaKey && !event.shiftKey) {
      // Alt with minus and equals have PC codes, but xterm.js sends nothing for them: sent as
      // a terminal that takes Alt for an Esc prefix sends them.
      if (event.code === 'Minus') return '\x1b-';
      if (event.code === 'Equal') return '\x1b=';
      return null;
    }
    if (!event.ctrlKey || event.altKey || event.metaKey || event.shiftKey) return null;
    switch (event.code) {
      case 'Enter':
      case 'NumpadEnter':
        return '\x1b[13;5u';
      case 'Backspace':
        return '\x1b[127;5u';
      case 'Digit2':
        return '\x1b[50;5u';
      case 'Digit6':
        return '\x1b[54;5u';
      case 'PageUp':
        return '\x1b[5;5~';
      case 'PageDown':
        return '\x1b[6;5~';
      case 'PrintScreen':
        return '\x1b[57361;5u';
      default:
        return null;
    }
  }

  function isBreak(event) {
    return event.key === 'Cancel' || (event.key === 'Pause' && event.ctrlKey);
  }

  // Ctrl+Up, which the program takes as no key at all, leaves the console for the controls.
  function isLeaveConsole(event) {
    return event.key === 'ArrowUp' && event.ctrlKey && !event.altKey && !event.shiftKey &&
        !event.metaKey;
  }

  let printScreenDown = false;
  term.attachCustomKeyEventHandler((event) => {
    if (isBreak(event)) {
      if (event.type === 'keydown') send({ type: 'break' });
      event.preventDefault();
      return false;
    }
    if (isLeaveConsole(event)) {
      if (event.type === 'keydown') firstControl().focus();
      event.preventDefault();
      return false;
    }
    const bytes = ownKeyBytes(event);
    if (bytes) {
      // Some systems report Print Screen only as it is released.
      if (event.type === 'keydown') {
        if (event.code === 'PrintScreen') printScreenDown = true;
        sendKeys(bytes);
      } else if (event.type === 'keyup' && event.code === 'PrintScreen') {
        if (!printScreenDown) sendKeys(bytes);
        printScreenDown = false;
      }
      event.preventDefault();
      return false;
    }
    return true;
  });
  term.onData((data) => sendKeys(data));

  function firstControl() {
    return [...controls.querySelectorAll('button, a')].find((c) => !c.hidden && !c.disabled);
  }

  // A printable key typed where no control takes it goes to the console, which takes the focus.
  document.addEventListener('keydown', (event) => {
    if (event.defaultPrevented || event.target === term.textarea) return;
    if (event.key.length !== 1 || event.ctrlKey || event.altKey || event.metaKey) return;
    const target = event.target instanceof Element ? event.target : null;
    if (target && target.closest('input, textarea, select, [contenteditable]')) return;
    if (target && target.closest('button, a[href], summary') &&
        (event.key === ' ' || event.key === 'Enter')) {
      return;
    }
    event.preventDefault();
    term.focus();
    sendKeys(event.key);
  });

  // The keys a touch keyboard lacks, sent as the physical keys send them.
  const touchKeyBytes = {
    esc: '\x1b', tab: '\t', ins: '\x1b[2~', del: '\x1b[3~', home: '\x1b[H', end: '\x1b[F',
    left: '\x1b[D', right: '\x1b[C',
  };
  if (window.matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0) {
    touchKeys.hidden = false;
  }
  for (const button of touchKeys.querySelectorAll('button')) {
    // The console keeps the focus, and with it the touch keyboard.
    button.addEventListener('pointerdown', (event) => event.preventDefault());
    button.addEventListener('click', () => {
      const key = button.dataset.key;
      if (key === 'break') send({ type: 'break' });
      else sendKeys(touchKeyBytes[key]);
      term.focus();
    });
  }

  // ---- The screen's text, for screen readers -------------------------------------------------

  // The 25 rows as text, kept current while output goes on. Announced is only what the program
  // shows as it waits for a key (a prompt, a question, a key wait): the rows it has changed
  // since it last waited, each on a line of its own; never the echo of a file or of the keys
  // being typed.
  const mirrorRows = [];
  for (let i = 0; i < kRows; i += 1) {
    mirrorRows.push(screenText.appendChild(document.createElement('div')));
  }
  const kWindowRows = kRows - 1;  // rows 1 to 24 scroll; the last row stays
  // The rows as the program last waited, or as a file's echo ended.
  let settledRows = new Array(kRows).fill('');
  // Where keys were typed: each piece of keys as it was sent, and the row and first column its
  // echo may change.
  let typedAt = [];
  let mirrorTimer = null;

  function keysTyped(piece) {
    const buffer = term.buffer.active;
    // Backspace changes the column before the cursor; a key in the last column echoes on the
    // next row.
    typedAt.push({ piece, y: buffer.cursorY, x: Math.max(0, buffer.cursorX - 1) });
    if (buffer.cursorX >= term.cols - 1 && buffer.cursorY + 1 < kRows) {
      typedAt.push({ piece, y: buffer.cursorY + 1, x: 0 });
    }
  }

  function screenRows() {
    const buffer = term.buffer.active;
    const rows = [];
    for (let y = 0; y < kRows; y += 1) {
      const line = buffer.getLine(y);
      rows.push(line ? line.translateToString(true).replace(/\s+$/, '') : '');
    }
    return rows;
  }

  function updateMirror(rows) {
    clearTimeout(mirrorTimer);
    mirrorTimer = null;
    rows.forEach((row, y) => {
      if (mirrorRows[y].textContent !== row) mirrorRows[y].textContent = row;
    });
  }

  // How far the text window has scrolled from `before` to `after`: the shift that leaves the
  // fewest rows changed.
  function scrolledBy(before, after) {
    let best = 0;
    let fewest = kRows + 1;
    for (let k = 0; k < kWindowRows; k += 1) {
      let changed = 0;
      for (let y = 0; y < kWindowRows; y += 1) {
        const was = y + k < kWindowRows ? before[y + k] : '';
        if (after[y] !== was) changed += 1;
      }
      if (changed < fewest) {
        fewest = changed;
        best = k;
      }
    }
    return best;
  }

  // Whether the change of row `y` from `was` to `now` is only the echo of typed keys: the row
  // is unchanged left of where they were typed.
  function isEcho(y, was, now, typed) {
    if (!typed.has(y)) return false;
    const column = typed.get(y);
    const left = (row) => row.slice(0, column).padEnd(column);
    return column > 0 && left(was) === left(now);
  }

  // `taken`: the pieces of keys the program has taken, whose echo is now on the screen; the
  // rest are still to come.
  function settle(announce, taken) {
    const rows = screenRows();
    updateMirror(rows);
    const shift = scrolledBy(settledRows, rows);
    const typed = new Map();
    for (const { y, x } of typedAt) {
      const row = y >= kWindowRows ? y : y - shift;
      if (row >= 0) typed.set(row, Math.min(typed.has(row) ? typed.get(row) : x, x));
    }
    const said = [];
    rows.forEach((row, y) => {
      const was = y >= kWindowRows ? settledRows[y] :
        (y + shift < kWindowRows ? settledRows[y + shift] : '');
      if (row === was || isEcho(y, was, row, typed)) return;
      // Said without the frames' lines.
      const text = row.replace(/[\u2500-\u257f]/g, ' ').replace(/\s+/g, ' ').trim();
      if (text !== '') said.push(text);
    });
    if (announce && said.length > 0) {
      announcer.replaceChildren(...said.map((text) => {
        const line = document.createElement('div');
        line.textContent = text;
        return line;
      }));
    }
    settledRows = rows;
    typedAt = typedAt.filter((typed) => typed.piece > taken)
        .map((typed) => ({ ...typed, y: typed.y >= kWindowRows ? typed.y : typed.y - shift }));
  }

  // The program waits for a key, or a file's echo has ended: once the terminal has drawn all
  // that came before.
  function programWaits(taken) {
    term.write('', () => settle(true, taken));
  }
  function echoEnded() {
    term.write('', () => settle(false, 0));
  }

  // While output goes on the screen's text follows a few times a second.
  term.onWriteParsed(() => {
    if (mirrorTimer === null) mirrorTimer = setTimeout(() => updateMirror(screenRows()), 250);
  });

  // ---- The bell ------------------------------------------------------------------------------

  let soundOn = true;
  try {
    soundOn = localStorage.getItem('scribometrix-sound') !== 'off';
  } catch (e) {
  }
  let audio = null;
  let bells = 0;

  // One name, "Sound"; on or off is the button's pressed state.
  function showSound() {
    soundButton.setAttribute('aria-pressed', soundOn ? 'true' : 'false');
  }
  showSound();
  soundButton.addEventListener('click', () => {
    soundOn = !soundOn;
    try {
      localStorage.setItem('scribometrix-sound', soundOn ? 'on' : 'off');
    } catch (e) {
    }
    showSound();
  });

  // A short tone as from a PC's speaker, and a flash of the screen's border.
  function ring() {
    bells += 1;
    screen.dataset.bells = String(bells);
    screen.classList.remove('bell');
    void screen.offsetWidth;  // restarts the flash
    screen.classList.add('bell');
    if (!soundOn) return;
    try {
      if (!audio) audio = new AudioContext();
      if (audio.state === 'suspended') audio.resume();
      const tone = audio.createOscillator();
      const gain = audio.createGain();
      tone.type = 'square';
      tone.frequency.value = 800;
      gain.gain.value = 0.05;
      tone.connect(gain).connect(audio.destination);
      tone.start();
      tone.stop(audio.currentTime + 0.12);
    } catch (e) {
      // No sound here: the flash is the bell.
    }
  }
  term.onBell(ring);

  // ---- The console's size --------------------------------------------------------------------

  // The 80 x 25 grid as large as the window lets it be shown whole.
  // The grid below the header, and above the touch keys where they are under it. In a wide and
  // short window (a phone on its side) the page's style sets the header, the controls and the
  // touch keys in a column beside the console instead, of at least `kSideColumn` px.
  const kSideColumn = 200;
  async function fit() {
    const page = document.documentElement;
    const besideAside = page.clientWidth >= 1180;
    const frame = 16;  // the screen's padding
    // Beside the console, room for drive C:'s list and most of a printout's width.
    const aside = besideAside ? Math.max(380, Math.round(page.clientWidth * 0.4)) : 0;
    const sideBySide = getComputedStyle(document.body).display === 'grid';
    const side = sideBySide ? kSideColumn + 12 : 0;
    const availableWidth = page.clientWidth - 24 - frame - aside - side;
    const top = screen.getBoundingClientRect().top + window.scrollY;
    const below = !sideBySide && !touchKeys.hidden ? touchKeys.offsetHeight + 6 : 0;
    // The layout viewport: a phone zoomed out to a page wider than its screen reports a taller
    // inner height.
    const availableHeight = page.clientHeight - top - frame - below - 8;
    // The terminal takes a new size when it next draws, and its cells do not grow quite in
    // proportion: a first guess, then a quarter pixel smaller until the grid fits.
    const grid = () => screen.querySelector('.xterm-screen').getBoundingClientRect();
    const drawn = () => new Promise((resolve) =>
      requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const size = (scale) =>
      Math.max(5, Math.min(32, Math.floor(term.options.fontSize * scale * 4) / 4));
    let box = grid();
    if (box.width === 0 || box.height === 0) return;
    // Fitted already to this room, with the fonts as they are.
    const room = [availableWidth, availableHeight, box.width, box.height].join();
    if (room === fitted) return;
    const guess = size(Math.min(availableWidth / box.width, availableHeight / box.height));
    if (guess !== term.options.fontSize) {
      term.options.fontSize = guess;
      await drawn();
    }
    for (let pass = 0; pass < 8; pass += 1) {
      box = grid();
      if ((box.width <= availableWidth && box.height <= availableHeight) ||
          term.options.fontSize <= 5) {
        break;
      }
      term.options.fontSize -= 0.25;
      await drawn();
    }
    box = grid();
    fitted = [availableWidth, availableHeight, box.width, box.height].join();
  }
  let fitted = '';
  let fitting = Promise.resolve();
  function refit() {
    fitting = fitting.then(fit);
    return fitting;
  }
  let fitTimer = null;
  window.addEventListener('resize', () => {
    clearTimeout(fitTimer);
    fitTimer = setTimeout(refit, 50);
  });
  if (document.fonts) document.fonts.ready.then(refit);

  // ---- Drive C: and LPT1 ---------------------------------------------------------------------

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

  // LPT1 is open: the report is being printed, and is shown once the channel closes.
  function showPrinting() {
    printerStatus.textContent = 'Printing on LPT1…';
    printerStatus.hidden = false;
  }

  function showPrinted(bytes, preview) {
    printed.push(bytes);
    printerStatus.hidden = true;
    printerOutput.hidden = false;
    printerOutput.textContent += preview;
    if (printerDownload.href) URL.revokeObjectURL(printerDownload.href);
    printerDownload.href = URL.createObjectURL(new Blob(printed, { type: 'text/plain' }));
    printerDownload.hidden = false;
  }
  // Back to the console while the run goes on; once it has ended the focus stays here.
  printerDownload.addEventListener('click', () => setTimeout(() => {
    if (worker) term.focus();
  }, 0));

  addFilesButton.addEventListener('click', () => filePicker.click());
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

  // ---- The run -------------------------------------------------------------------------------

  // A live run holds the visitor's files and printout: closing or reloading asks first.
  window.addEventListener('beforeunload', (event) => {
    if (!worker) return;
    event.preventDefault();
    event.returnValue = '';
  });

  function cannotRun(reason) {
    if (location.protocol === 'file:') {
      say('This browser does not start the program from a page opened as a file (' + reason +
          '). Open scribometrix.html, the whole program in one file, instead; or serve this ' +
          'folder with a web server (python3 -m http.server) and open it from there.');
    } else {
      say('The program could not run: ' + reason + '.');
    }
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
    settledRows = new Array(kRows).fill('');
    typedAt = [];
    keysSent = 0;
    try {
      worker = new Worker(window.scribometrixWorkerUrl || 'scribometrix.js');
    } catch (e) {
      worker = null;
      cannotRun(e.message);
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
      } else if (message.type === 'waiting') {
        programWaits(message.keys);
      } else if (message.type === 'echoed') {
        echoEnded();
      } else if (message.type === 'printing') {
        showPrinting();
      } else if (message.type === 'printed') {
        showPrinted(message.bytes, message.preview);
      } else if (message.type === 'refused') {
        say('Drive C: cannot hold a file named "' + message.name + '".');
      } else if (message.type === 'ended') {
        ended();
      }
    };
    worker.onerror = (event) => {
      cannotRun(event.message || 'its worker failed to load');
      if (worker) worker.terminate();
      worker = null;
    };
    send({ type: 'entries', entries: [...drive.values()] });
    term.focus();
  }

  breakButton.addEventListener('click', () => {
    send({ type: 'break' });
    term.focus();
  });
  runAgainButton.addEventListener('click', start);

  // The page is shown once the console has its size, so nothing moves as it takes it.
  start();
  refit().then(() => {
    document.documentElement.classList.remove('fitting');
    if (worker) term.focus();
  });
})();
