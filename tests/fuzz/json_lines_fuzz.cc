// The command line's JSON lines for paths and reasons of arbitrary bytes and any figure: every
// line is one JSON object that a strict parser reads back, with the path as the bytes given
// where they are UTF-8 and U+FFFD for each maximal ill-formed subsequence elsewhere, and the
// counters as their exact integers.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/file_report.h"

namespace {

using nlohmann::json;

[[noreturn]] void fail(const char* what, const std::string& line) {
  std::fprintf(stderr, "%s: %s\n", what, line.c_str());
  std::abort();
}

// A single JSON object on one line, with no raw control byte anywhere.
json read_back(const std::string& line) {
  if (line.empty() || line.back() != '\n') fail("no line end", line);
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c < 0x20 || c == 0x7F) fail("a raw control byte", line);
  }
  json value;
  try {
    value = json::parse(line);
  } catch (const json::exception& e) {
    fail(e.what(), line);
  }
  if (!value.is_object()) fail("not an object", line);
  return value;
}

// What a strict reader should get back for `bytes`: the library's own replacement of ill-formed
// UTF-8, which follows the same recommendation, read back in turn.
std::string expected_text(const std::string& bytes) {
  return json::parse(json(bytes).dump(-1, ' ', false, json::error_handler_t::replace))
      .get<std::string>();
}

void check_string(const json& object, const char* name, const std::string& bytes,
                  const std::string& line) {
  if (!object.contains(name) || !object[name].is_string()) fail("a string is missing", line);
  const std::string got = object[name].get<std::string>();
  if (got != expected_text(bytes)) fail("a string read back differs", line);
  try {
    (void)json(bytes).dump();  // throws unless `bytes` is well-formed UTF-8
    if (got != bytes) fail("well-formed UTF-8 changed", line);
  } catch (const json::type_error&) {
  }
}

void check_number(const json& object, const char* name, float x, const std::string& line) {
  if (!object.contains(name) || !object[name].is_number()) fail("a number is missing", line);
  const double got = object[name].get<double>();
  // The report's text has at most seven significant digits.
  if (std::fabs(got - static_cast<double>(x)) > 1e-6 * std::fabs(static_cast<double>(x)) + 1e-45) {
    fail("a number read back differs", line);
  }
}

// A counter as the exact integer it holds.
void check_count(const json& object, const char* name, float x, const std::string& line) {
  if (!object.contains(name) || !object[name].is_number_unsigned()) fail("no count", line);
  if (object[name].get<std::uint64_t>() != static_cast<std::uint64_t>(x)) {
    fail("a count read back differs", line);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first four bytes are a figure, the rest a path; the path reversed is a failure's reason.
  std::uint32_t bits = 0;
  std::memcpy(&bits, data, size < 4 ? size : 4);
  const std::string path(reinterpret_cast<const char*>(data) + (size < 4 ? size : 4),
                         reinterpret_cast<const char*>(data) + size);
  auto x = std::bit_cast<float>(bits);
  if (!std::isfinite(x)) x = 0;

  // The counters and the average hold whole numbers from 0 to 16,777,216.
  const float count = std::min(std::floor(std::fabs(x)), 16777216.0f);
  scribo::FileFigures figures;
  figures.tally.words = count;
  figures.tally.sentences = std::floor(count / 2);
  figures.tally.long_words = 16777216;
  figures.average_words_per_sentence = count;
  figures.reader_index = x;
  const std::string report = scribo::report_json(path, figures, size % 2 == 0);
  const json object = read_back(report);
  check_string(object, "path", path, report);
  check_count(object, "words", figures.tally.words, report);
  check_count(object, "sentences", figures.tally.sentences, report);
  check_count(object, "long_words", figures.tally.long_words, report);
  check_count(object, "average_words_per_sentence", count, report);
  check_number(object, "reader_index", x, report);
  check_string(object, "words_text", scribo::figure_text(count), report);
  check_string(object, "long_words_text", scribo::figure_text(16777216), report);
  check_string(object, "reader_index_text", scribo::figure_text(x), report);
  if (!object["above_max_index"].is_boolean()) fail("no limit answer", report);

  const std::string reason(path.rbegin(), path.rend());
  const std::string failure = scribo::failure_json(path, reason);
  const json failed = read_back(failure);
  check_string(failed, "path", path, failure);
  check_string(failed, "error", reason, failure);
  if (failed.size() != 2) fail("figures in a failure", failure);
  return 0;
}
