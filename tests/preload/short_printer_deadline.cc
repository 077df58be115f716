// A test-only library preloaded into the real program: its printers give up on a byte after a
// fifth of a second instead of their five, so a test of a stalled printer reaches the prompt at
// once. Everything else keeps its own time.

extern "C" int scribo_printer_deadline_ms() {
  return 200;
}
