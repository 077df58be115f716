// The worker side of the page (placed before Emscripten's own code): the keys and the visitor's
// files come in as messages; the terminal's frames, the printer's bytes and the end go out.
// Drive C: is the root of the worker's file system, its working directory: the visitor's files
// are nodes there that read their browser File object as the program asks for it, never copied
// whole.

// Emscripten's errno values (those of WASI).
var SCRIBO_ENOENT = 44;
var SCRIBO_EIO = 29;
var SCRIBO_EINVAL = 28;

Module['scribo'] = (function () {
  var input = [];  // Uint8Array pieces of key bytes, and 'break'
  var wakeKeyWait = null;
  var keysReceived = 0;  // pieces of key bytes, counted for the page
  var driveReady = false;
  var waitingEntries = [];
  var reader = new FileReaderSync();

  function post(message, transfer) {
    self.postMessage(message, transfer || []);
  }

  // A node for one of the visitor's files.
  var fileNodeOps = {
    getattr: function (node) {
      var size = node.contents.size;
      var time = new Date(node.timestamp);
      return {
        dev: 1, ino: node.id, mode: node.mode, nlink: 1, uid: 0, gid: 0, rdev: 0, size: size,
        atime: time, mtime: time, ctime: time, blksize: 4096, blocks: Math.ceil(size / 4096),
      };
    },
    setattr: function () {},
    lookup: function () {
      throw new FS.ErrnoError(SCRIBO_ENOENT);
    },
  };
  // Each read from the browser costs about a millisecond and more the larger it is, so the
  // program's 512-byte requests are served from a window of the file read ahead: the file
  // streams through a bounded buffer and is never held whole. While the program waits (the
  // echo's paced first second), the next windows, at most AHEAD_WINDOWS of them, are read
  // without blocking it; once one is not in by the time it is needed, the file is read only as
  // the program asks.
  var WINDOW_BYTES = 16 * 1024 * 1024;
  var AHEAD_WINDOWS = 2;

  function readAhead(node, file) {
    if (node.aheadBusy || node.aheadStopped === file || node.ahead.length >= AHEAD_WINDOWS) return;
    var last = node.ahead.length ? node.ahead[node.ahead.length - 1] : node.window;
    var start = last.start + last.bytes.length;
    if (start >= file.size) return;
    var round = node.aheadRound;
    node.aheadBusy = true;
    file.slice(start, start + WINDOW_BYTES).arrayBuffer().then(function (bytes) {
      node.aheadBusy = false;
      // Dropped when the program has read elsewhere meanwhile or the file was given again.
      if (node.aheadRound !== round || node.contents !== file) return;
      node.ahead.push({ file: file, start: start, bytes: new Uint8Array(bytes) });
      readAhead(node, file);
    }, function () {
      // Not readable now: the program's own read of it fails when it comes.
      node.aheadBusy = false;
    });
  }

  var fileStreamOps = {
    read: function (stream, buffer, offset, length, position) {
      var node = stream.node;
      var file = node.contents;
      if (position >= file.size) return 0;
      var window = node.window;
      if (!window || window.file !== file || position < window.start ||
          position >= window.start + window.bytes.length) {
        var next = node.ahead && node.ahead[0];
        if (next && next.file === file && position >= next.start &&
            position < next.start + next.bytes.length) {
          window = node.window = node.ahead.shift();
        } else {
          if (node.aheadBusy) node.aheadStopped = file;  // it does not keep up
          node.ahead = [];
          node.aheadRound = (node.aheadRound || 0) + 1;
          var bytes;
          try {
            bytes = reader.readAsArrayBuffer(
                file.slice(position, position + Math.max(length, WINDOW_BYTES)));
          } catch (e) {
            // Changed or gone since it was given, or not readable at all: a failed read.
            throw new FS.ErrnoError(SCRIBO_EIO);
          }
          window = node.window = { file: file, start: position, bytes: new Uint8Array(bytes) };
        }
        readAhead(node, file);
      }
      var from = position - window.start;
      var n = Math.min(length, window.bytes.length - from);
      buffer.set(window.bytes.subarray(from, from + n), offset);
      return n;
    },
    // The windows are let go with the file: a visitor's many large files are not all held.
    close: function (stream) {
      var node = stream.node;
      node.window = null;
      node.ahead = [];
      node.aheadRound = (node.aheadRound || 0) + 1;
      node.aheadStopped = null;
    },
    llseek: function (stream, offset, whence) {
      var position = offset;
      if (whence === 1) position += stream.position;
      if (whence === 2) position += stream.node.contents.size;
      if (position < 0) throw new FS.ErrnoError(SCRIBO_EINVAL);
      return position;
    },
  };

  // Whatever the root held under the name gives way to the new entry; a file given again
  // replaces the old one's contents in place, as a disk put back in the drive, so a read that
  // failed on it can be tried again.
  function addEntry(entry) {
    var path = '/' + entry.name;
    var node = null;
    try {
      node = FS.lookupPath(path).node;
    } catch (e) {
    }
    if (node && !entry.folder && node.stream_ops === fileStreamOps) {
      node.contents = entry.file;
      node.timestamp = entry.file.lastModified;
      return;
    }
    if (node) {
      try {
        if (FS.isDir(node.mode)) FS.rmdir(path); else FS.unlink(path);
      } catch (e) {
        post({ type: 'refused', name: entry.name });  // a directory of the system's, or full
        return;
      }
    }
    if (entry.folder) {
      FS.mkdir(path);
      return;
    }
    node = FS.createNode(FS.root, entry.name, 33060 /* regular file, 0444 */, 0);
    node.node_ops = fileNodeOps;
    node.stream_ops = fileStreamOps;
    node.contents = entry.file;
    node.timestamp = entry.file.lastModified;
    FS.root.contents[entry.name] = node;
  }

  self.onmessage = function (event) {
    var message = event.data;
    if (message.type === 'keys' || message.type === 'break') {
      if (message.type === 'keys') keysReceived += 1;
      input.push(message.type === 'keys' ? message.bytes : 'break');
      if (wakeKeyWait) {
        var wake = wakeKeyWait;
        wakeKeyWait = null;
        wake();
      }
    } else if (message.type === 'entries') {
      if (driveReady) message.entries.forEach(addEntry);
      else waitingEntries = waitingEntries.concat(message.entries);
    }
  };

  return {
    // Before the program starts: the root is drive C: and holds nothing but the system's
    // devices and the visitor's files.
    setUpDrive: function () {
      ['/home/web_user', '/home', '/tmp'].forEach(function (path) {
        try {
          FS.rmdir(path);
        } catch (e) {
        }
      });
      FS.chdir('/');
      driveReady = true;
      waitingEntries.forEach(addEntry);
      waitingEntries = [];
    },
    writeTerminal: function (bytes) {
      post({ type: 'terminal', bytes: bytes }, [bytes.buffer]);
    },
    printed: function (bytes, preview) {
      post({ type: 'printed', bytes: bytes, preview: preview }, [bytes.buffer]);
    },
    runEnded: function () {
      post({ type: 'ended' });
    },
    echoEnded: function () {
      post({ type: 'echoed' });
    },
    printerOpened: function () {
      post({ type: 'printing' });
    },
    // Key bytes into `into`, -2 for Ctrl+Break, -1 when nothing is waiting.
    nextInput: function (into) {
      if (input.length === 0) return -1;
      var piece = input[0];
      if (piece === 'break') {
        input.shift();
        return -2;
      }
      var n = Math.min(piece.length, into.length);
      into.set(piece.subarray(0, n));
      if (n === piece.length) input.shift(); else input[0] = piece.subarray(n);
      return n;
    },
    // The program waits for a key, every key sent so far taken: the page hears of it, to tell
    // its screen readers.
    inputArrived: function () {
      return new Promise(function (resolve) {
        if (input.length > 0) {
          resolve();
          return;
        }
        wakeKeyWait = resolve;
        post({ type: 'waiting', keys: keysReceived });
      });
    },
  };
})();

Module['preRun'] = [function () {
  Module['scribo'].setUpDrive();
}];
