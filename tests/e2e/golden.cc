// Golden texts: an output compared with its file byte for byte, the differing lines shown.
#include "tests/e2e/golden.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace scribo::e2e {
namespace {

constexpr int kContext = 2;                        // unchanged lines shown around a change
constexpr std::size_t kMaxDiffCells = 16'000'000;  // beyond this only the first change is shown

std::filesystem::path golden_path(const std::string& name) {
  return std::filesystem::path(SCRIBO_SOURCE_DIR) / "tests/e2e/golden" / name;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A line as shown in a failure, its control bytes as escapes.
std::string shown(const std::string& line) {
  std::string s;
  for (unsigned char c : line) {
    if (c == '\f') {
      s += "\\f";
    } else if (c < 0x20 || c == 0x7f) {
      static const char* const kHex = "0123456789abcdef";
      s += "\\x";
      s += kHex[c >> 4];
      s += kHex[c & 15];
    } else {
      s += static_cast<char>(c);
    }
  }
  return s;
}

struct Edit {
  char op;           // ' ' same, '-' golden only, '+' actual only
  std::size_t a, b;  // line indexes in golden and actual
};

// The shortest edit from golden to actual by longest common subsequence; for huge texts, the
// common head and tail around one changed block.
std::vector<Edit> line_edits(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<Edit> edits;
  if ((a.size() + 1) * (b.size() + 1) > kMaxDiffCells) {
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
      ++tail;
    }
    for (std::size_t i = 0; i < head; ++i) edits.push_back({' ', i, i});
    for (std::size_t i = head; i < a.size() - tail; ++i) edits.push_back({'-', i, head});
    for (std::size_t j = head; j < b.size() - tail; ++j) edits.push_back({'+', a.size() - tail, j});
    for (std::size_t k = 0; k < tail; ++k) {
      edits.push_back({' ', a.size() - tail + k, b.size() - tail + k});
    }
    return edits;
  }
  // common[i][j]: the longest common subsequence of a[i..] and b[j..].
  std::vector<std::vector<unsigned>> common(a.size() + 1, std::vector<unsigned>(b.size() + 1));
  for (std::size_t i = a.size(); i-- > 0;) {
    for (std::size_t j = b.size(); j-- > 0;) {
      common[i][j] =
          a[i] == b[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    }
  }
  std::size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    if (i < a.size() && j < b.size() && a[i] == b[j]) {
      edits.push_back({' ', i++, j++});
    } else if (i < a.size() && (j == b.size() || common[i + 1][j] >= common[i][j + 1])) {
      edits.push_back({'-', i++, j});
    } else {
      edits.push_back({'+', i, j++});
    }
  }
  return edits;
}

// The changed lines of golden against actual, each block with a few unchanged lines around it.
std::string line_diff(const std::string& golden, const std::string& actual) {
  const std::vector<std::string> a = lines_of(golden), b = lines_of(actual);
  const std::vector<Edit> edits = line_edits(a, b);
  // Every edit within the context of a change is shown; each run of shown edits is one block.
  std::vector<bool> show(edits.size());
  for (std::size_t k = 0; k < edits.size(); ++k) {
    if (edits[k].op == ' ') continue;
    const std::size_t from = k >= kContext ? k - kContext : 0;
    for (std::size_t e = from; e < edits.size() && e <= k + kContext; ++e) show[e] = true;
  }
  std::ostringstream out;
  for (std::size_t k = 0; k < edits.size(); ++k) {
    if (!show[k]) continue;
    if (k == 0 || !show[k - 1]) {
      out << "@@ golden line " << edits[k].a + 1 << ", actual line " << edits[k].b + 1 << " @@\n";
    }
    const Edit& edit = edits[k];
    out << edit.op << ' ' << shown(edit.op == '-' ? a[edit.a] : b[edit.b]) << '\n';
  }
  const bool golden_ends = golden.empty() || golden.back() == '\n';
  const bool actual_ends = actual.empty() || actual.back() == '\n';
  if (golden_ends != actual_ends) {
    out << (golden_ends ? "the actual output" : "the golden text")
        << " does not end in a newline\n";
  }
  return out.str();
}

}  // namespace

::testing::AssertionResult matches_golden(const std::string& name, const std::string& actual) {
  const std::filesystem::path path = golden_path(name);
  const char* update = std::getenv(kUpdateGoldenVariable);
  if (update != nullptr && std::string(update) == "1") {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << actual;
    return ::testing::AssertionSuccess() << "wrote " << path.string();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return ::testing::AssertionFailure()
           << "no golden file " << path.string() << "; to write it from this output, run the test"
           << " with " << kUpdateGoldenVariable << "=1 and review the new file";
  }
  const std::string golden(std::istreambuf_iterator<char>(in), {});
  if (golden == actual) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "output differs from the golden file " << path.string() << " (- golden, + actual):\n"
         << line_diff(golden, actual) << "If the new output is right, run the test with "
         << kUpdateGoldenVariable << "=1 and review the change to the golden file.";
}

}  // namespace scribo::e2e
