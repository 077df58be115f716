// Drives the real program through one file in an 80x25 pseudo-terminal and saves the screens
// that the README shows as SVG pictures.
//
//   screenshots_tool PROGRAM OUTPUT_DIR
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>

#include "tests/harness/vt_harness.h"
#include "tools/screenshots/screen_shot.h"

namespace fs = std::filesystem;
using scribo::e2e::VtSession;

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr int kWaitMs = 15000;

// The sample essay. Its lines end in a blank, so that a line end never joins two words.
constexpr const char* kEssay =
    "On Plain Writing \n"
    "\n"
    "Short sentences are easy to read. A reader takes them in at a glance and \n"
    "moves on. Long sentences, especially those that pile qualification upon \n"
    "qualification, ask considerably more: the reader must hold every clause in \n"
    "mind until the sentence finally arrives at its point. \n"
    "\n"
    "Long words work the same way. Everyday words are recognised instantly; \n"
    "polysyllabic constructions, however authoritative they sound, slow the eye \n"
    "and tire the attention. None of this forbids a difficult idea. It asks only \n"
    "that the difficulty lie in the idea, not in the sentence that carries it. \n"
    "\n"
    "Count your words. Count your sentences. Then cut whatever does not earn its \n"
    "place. \n";

// The first code point of a UTF-8 glyph.
char32_t code_point(const std::string& glyph) {
  if (glyph.empty()) return U' ';
  const auto b = [&](std::size_t i) { return static_cast<char32_t>(glyph[i] & 0x3F); };
  const auto lead = static_cast<unsigned char>(glyph[0]);
  if (lead < 0x80) return lead;
  if (lead < 0xE0 && glyph.size() >= 2) return (static_cast<char32_t>(lead & 0x1F) << 6) | b(1);
  if (lead < 0xF0 && glyph.size() >= 3) {
    return (static_cast<char32_t>(lead & 0x0F) << 12) | (b(1) << 6) | b(2);
  }
  if (glyph.size() >= 4) {
    return (static_cast<char32_t>(lead & 0x07) << 18) | (b(1) << 12) | (b(2) << 6) | b(3);
  }
  return U' ';
}

std::uint32_t rgb(const scribo::e2e::VtColour& c, std::uint32_t default_rgb) {
  if (c.is_default) return default_rgb;
  return (static_cast<std::uint32_t>(c.r) << 16) | (static_cast<std::uint32_t>(c.g) << 8) | c.b;
}

// The terminal's screen as the picture shows it.
scribo::shots::ScreenShot shot_of(const VtSession& session) {
  scribo::shots::ScreenShot shot;
  shot.rows = kRows;
  shot.columns = kColumns;
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) {
      const scribo::e2e::VtCell cell = session.cell(r, c);
      shot.cells.push_back({code_point(cell.glyph), rgb(cell.fg, 0xAAAAAA), rgb(cell.bg, 0x000000),
                            cell.bold, false});
    }
  }
  shot.cursor_visible = session.cursor_visible();
  shot.cursor_row = session.cursor_row() - 1;
  shot.cursor_column = session.cursor_column() - 1;
  switch (session.cursor_shape()) {
    case VTERM_PROP_CURSORSHAPE_UNDERLINE:
      shot.cursor_shape = scribo::shots::CursorShape::kUnderline;
      break;
    case VTERM_PROP_CURSORSHAPE_BAR_LEFT:
      shot.cursor_shape = scribo::shots::CursorShape::kBar;
      break;
    default:
      shot.cursor_shape = scribo::shots::CursorShape::kBlock;
  }
  return shot;
}

bool row_holds(const VtSession& session, int row, const std::string& text) {
  return session.row_text(row).find(text) != std::string::npos;
}

bool screen_holds(const VtSession& session, const std::string& text) {
  return session.screen_text().find(text) != std::string::npos;
}

[[noreturn]] void fail(const VtSession& session, const std::string& what) {
  std::cerr << "screenshots: " << what << "; the screen shows:\n" << session.screen_text();
  std::exit(1);
}

void save(const VtSession& session, const fs::path& path, const std::string& title) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << scribo::shots::render_svg(shot_of(session), title);
  if (!out) throw std::runtime_error("cannot write " + path.string());
  std::cout << "wrote " << path.string() << "\n";
}

void expect(VtSession& session, const std::function<bool()>& ready, const std::string& what) {
  if (!session.wait_until(ready, kWaitMs)) fail(session, "no " + what);
  // Let the frame that completed it, and anything drawn right after, arrive in full.
  session.settle(300);
}

// A scratch directory holding docs/essay.txt, removed at the end.
class Scratch {
 public:
  Scratch() {
    char name[] = "/tmp/scribo-shots-XXXXXX";
    if (::mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = name;
    fs::create_directories(root_ / "docs");
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: screenshots_tool PROGRAM OUTPUT_DIR\n";
    return 2;
  }
  const fs::path program = fs::absolute(argv[1]);
  const fs::path out_dir = argv[2];
  fs::create_directories(out_dir);

  try {
    Scratch scratch;
    // The essay is a FIFO fed from here: the program reads it a byte at a time and waits for
    // more, so its echo can be caught on the screen before the end of the file clears it.
    const fs::path essay = scratch.root() / "docs" / "essay.txt";
    if (::mkfifo(essay.c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
    const int feed = ::open(essay.c_str(), O_RDWR | O_CLOEXEC);
    if (feed < 0) throw std::runtime_error("cannot open the essay FIFO");

    scribo::e2e::VtOptions options;
    options.program = program.string();
    options.rows = kRows;
    options.columns = kColumns;
    options.term = "xterm-256color";
    options.colorterm = "truecolor";
    options.cwd = scratch.root().string();
    VtSession session(options);

    expect(
        session, [&] { return row_holds(session, 22, "Press SpaceBar to continue"); },
        "title screen");
    save(session, out_dir / "title.svg", "SCRIBOMETRIX title screen");

    session.send_bytes(" ");
    expect(
        session, [&] { return row_holds(session, 12, "File name:?"); }, "file-name prompt");
    session.send_bytes("ESSAY.TXT\r");
    expect(
        session, [&] { return row_holds(session, 14, "Drive\\path:?"); }, "prefix prompt");
    session.send_bytes("DOCS\\\r");
    expect(
        session, [&] { return screen_holds(session, "Insert data disk - press enter"); },
        "insert-disk box");
    save(session, out_dir / "prompts.svg", "SCRIBOMETRIX file prompts");

    session.send_bytes("\r");
    // All of the essay but its last line end, then that line end a moment later: the program is
    // then waiting for more and has drawn everything before it.
    const std::string text = kEssay;
    const std::string body = text.substr(0, text.size() - 1);
    if (::write(feed, body.data(), body.size()) != static_cast<ssize_t>(body.size())) {
      throw std::runtime_error("cannot feed the essay");
    }
    session.settle(200);
    if (::write(feed, "\n", 1) != 1) throw std::runtime_error("cannot feed the essay");
    expect(
        session, [&] { return screen_holds(session, "Count your words."); }, "echo of the essay");
    save(session, out_dir / "echo.svg", "SCRIBOMETRIX reading a file");

    ::close(feed);  // the end of the file
    expect(
        session, [&] { return screen_holds(session, "Send output to [S]creen or [P]rinter"); },
        "output choice");
    save(session, out_dir / "choice.svg", "SCRIBOMETRIX output choice");

    session.send_bytes("s");
    expect(
        session, [&] { return screen_holds(session, "Proof read another file Y/N:"); }, "report");
    save(session, out_dir / "report.svg", "SCRIBOMETRIX report");

    session.send_bytes("n");
    const int status = session.wait_exit(kWaitMs);
    if (status != 0) fail(session, "wait status " + std::to_string(status));
  } catch (const std::exception& e) {
    std::cerr << "screenshots: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
