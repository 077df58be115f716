// The page calls, each through the worker's glue.

#include "web/page_bridge.h"

#include <emscripten.h>

namespace {

// clang-format off
EM_JS(void, js_write_terminal, (const char* data, int size), {
  Module.scribo.writeTerminal(HEAPU8.slice(data, data + size));
});
// slice() copies the bytes out of the program's memory, so the page's copy outlives the caller's
// string; the text goes with its length because a string_view need not end in a NUL.
EM_JS(void, js_printed, (const char* data, int size, const char* text, int text_size), {
  Module.scribo.printed(HEAPU8.slice(data, data + size), UTF8ToString(text, text_size));
});
EM_JS(void, js_run_ended, (), {
  Module.scribo.runEnded();
});
EM_JS(void, js_echo_ended, (), {
  Module.scribo.echoEnded();
});
EM_JS(void, js_printer_opened, (), {
  Module.scribo.printerOpened();
});
// subarray() is a view, not a copy: what the glue stores in it lands directly in the caller's
// buffer.
EM_JS(int, js_next_input, (std::uint8_t* into, int room), {
  return Module.scribo.nextInput(HEAPU8.subarray(into, into + room));
});
EM_ASYNC_JS(void, js_wait_for_input, (), {
  await Module.scribo.inputArrived();
});
// clang-format on

}  // namespace

namespace scribo::page {

void write_terminal(std::string_view bytes) {
  js_write_terminal(bytes.data(), static_cast<int>(bytes.size()));
}

void printed(std::string_view bytes, std::string_view preview) {
  js_printed(bytes.data(), static_cast<int>(bytes.size()), preview.data(),
             static_cast<int>(preview.size()));
}

void run_ended() {
  js_run_ended();
}

void echo_ended() {
  js_echo_ended();
}

void printer_opened() {
  js_printer_opened();
}

void sleep_ms(int ms) {
  // A deadline already past gives a negative `ms`, which as unsigned would be a huge wait; -3
  // becomes 0.
  emscripten_sleep(static_cast<unsigned>(ms > 0 ? ms : 0));
}

int next_input(std::span<std::uint8_t> into) {
  return js_next_input(into.data(), static_cast<int>(into.size()));
}

// Brings no bytes itself: the caller fetches them with next_input() afterwards, as read_key() does
// in its loop.
void wait_for_input() {
  js_wait_for_input();
}

}  // namespace scribo::page
