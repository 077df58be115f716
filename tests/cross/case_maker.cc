// The series of headless cases the cross builds are compared on: files, keys and printers.
#include "tests/cross/case_maker.h"

#include <array>
#include <random>
#include <string_view>

namespace scribo::cross {
namespace {

// The file names a case may hold, with the names and prefixes that reach each of them.
struct Place {
  const char* file;
  std::vector<std::pair<const char*, const char*>> typed;  // name, prefix
};

const std::array<Place, 5> kPlaces = {{
    {"essay.txt",
     {{"essay.txt", ""}, {"ESSAY.TXT", ""}, {"\"essay.txt\"", ""}, {"essay.txt", ".\\"}}},
    {"meeting-notes.txt", {{"MEETIN~1.TXT", ""}, {"meetin~1.txt", ""}}},
    {"meeting-plans.txt", {{"MEETIN~2.TXT", ""}}},
    {"Sub/Essay.Txt", {{"ESSAY.TXT", "SUB\\"}, {"essay.txt", ".\\sub\\..\\SUB\\"}}},
    {"my file.txt", {{"\"my file.txt\"", ""}, {"\"MY FILE.TXT\"", ""}}},
}};

// Sizes next to the scanner's 64-byte blocks and 65,536-byte gathers, and a few large ones.
constexpr std::array<std::size_t, 22> kSizes = {0,    1,     2,     7,     63,    64,    65,   127,
                                                128,  129,   200,   500,   1000,  4095,  4096, 4097,
                                                9000, 20000, 65535, 65537, 70000, 140000};

// Extended keys as headless mode reads them: byte 0, then the scan code.
constexpr std::array<std::string_view, 13> kEditKeys = {std::string_view("\0K", 2),
                                                        std::string_view("\0M", 2),
                                                        std::string_view("\0G", 2),
                                                        std::string_view("\0O", 2),
                                                        std::string_view("\0R", 2),
                                                        std::string_view("\0S", 2),
                                                        std::string_view("\0s", 2),
                                                        std::string_view("\0t", 2),
                                                        std::string_view("\0u", 2),
                                                        "\b",
                                                        "\x1b",
                                                        "\t",
                                                        ","};

class Maker {
 public:
  explicit Maker(std::uint32_t seed) : rng_(seed) {}

  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }
  bool chance(std::uint32_t percent) { return below(100) < percent; }

  std::size_t size() {
    return chance(60) ? kSizes[below(kSizes.size())] : static_cast<std::size_t>(below(3000));
  }

  // Words of 1 to 16 letters (10 to 12 around the long-word length more often), between
  // blanks, terminators, commas, line ends and tabs.
  std::string prose(std::size_t n, bool terminators) {
    static constexpr std::string_view kLetters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789'-\"";
    static constexpr std::array<std::string_view, 14> kAfter = {
        " ", " ", " ", " ", "  ", ". ", ".", "! ", "? ", ": ", ";", ", ", "\r\n", "\t"};
    std::string s;
    while (s.size() < n) {
      const std::uint32_t length = chance(30) ? 10 + below(3) : 1 + below(16);
      for (std::uint32_t i = 0; i < length; ++i) s += kLetters[below(kLetters.size())];
      std::string_view after = kAfter[below(kAfter.size())];
      if (!terminators && after.find_first_of(".!?:;") != std::string_view::npos) after = " ";
      s += after;
    }
    s.resize(n);
    return s;
  }

  std::string random_bytes(std::size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(below(256));
    return s;
  }

  std::string content() {
    const std::size_t n = size();
    switch (below(12)) {
      case 0:
        return random_bytes(n);
      case 1:
        return prose(n, false);  // no sentence: a division fault
      case 2:                    // a run with no blank far beyond any word
        return std::string(n + 70000, 'w') + ". ";
      case 3:  // more blanks than a 16-bit count holds
        return std::string(70000 + below(5000), ' ') + std::string(1 + below(3), '.');
      case 4: {  // a Ctrl+Z inside, and bytes after it
        std::string s = prose(n, true);
        s.insert(below(static_cast<std::uint32_t>(s.size() + 1)), 1, '\x1a');
        return s;
      }
      case 5:  // lines longer than the screen
        return prose(n, true) + std::string(300, 'x') + ". " + prose(200, true);
      case 6: {  // control bytes between the words
        std::string s = prose(n, true);
        for (std::size_t i = 0; i < s.size(); i += 1 + below(40))
          s[i] = static_cast<char>(below(32));
        return s;
      }
      default:
        return prose(n, true);
    }
  }

  std::string edits() {
    std::string s;
    for (std::uint32_t k = below(6); k > 0; --k) {
      s += kEditKeys[below(kEditKeys.size())];
      if (chance(50)) s += static_cast<char>('a' + below(26));
    }
    return s;
  }

  // The answers for one file: name, prefix, the insert-disk box.
  std::string file_answers(const Case& c) {
    if (chance(5)) return "nosuch.txt\r" + (chance(50) ? "NODIR\\" : std::string()) + "\r\r";
    const auto& [file, _] = c.files[below(static_cast<std::uint32_t>(c.files.size()))];
    const Place* place = &kPlaces[0];
    for (const Place& p : kPlaces) {
      if (file == p.file) place = &p;
    }
    const auto& [name, prefix] =
        place->typed[below(static_cast<std::uint32_t>(place->typed.size()))];
    std::string keys;
    if (chance(6)) keys += "a,b\r";  // redone from the start
    if (chance(6)) {                 // not found first, then the name at the new prompt
      return keys + "gone.txt\r" + prefix + "\r\r" + name + "\r";
    }
    keys += name;
    if (chance(12)) keys += edits();
    keys += "\r";
    keys += prefix;
    if (chance(5)) keys += edits();
    return keys + "\r\r";
  }

  std::string destination() {
    std::string keys;
    if (chance(15)) keys += chance(50) ? std::string("x") : std::string("\0;", 2);
    switch (below(4)) {
      case 0:
        return keys + "s";
      case 1:
        return keys + "S";
      case 2:
        return keys + "p\r";
      default:
        return keys + "P\r";
    }
  }

 private:
  std::mt19937 rng_;
};

}  // namespace

Case make_case(std::uint32_t index) {
  Maker m(index * 2654435761u + 1);
  Case c;
  const std::uint32_t places = 1 + m.below(3);
  for (std::uint32_t i = 0; i < places; ++i) {
    const Place& p = kPlaces[(index + i * 2) % kPlaces.size()];
    c.files.emplace_back(p.file, m.content());
    // The second alias needs the first beside it.
    if (p.file == kPlaces[2].file) c.files.emplace_back(kPlaces[1].file, m.content());
  }
  c.printer_is_directory = m.chance(4);

  if (m.chance(5)) c.keys += m.chance(50) ? std::string("q") : std::string("\0H", 2);
  c.keys += " ";
  for (std::uint32_t run = 0, runs = 1 + m.below(3); run < runs; ++run) {
    c.keys += m.file_answers(c);
    c.keys += m.destination();
    c.keys += run + 1 < runs ? (m.chance(50) ? "y" : "Y") : (m.chance(80) ? "n" : "N");
  }
  if (m.chance(5)) c.keys.insert(m.below(static_cast<std::uint32_t>(c.keys.size())), "\x03");
  if (m.chance(12)) c.keys.resize(m.below(static_cast<std::uint32_t>(c.keys.size())));
  return c;
}

}  // namespace scribo::cross
