// A Markdown document's prose, read by md4c: its callbacks hand over text that points into the
// document itself, so every piece keeps its place in the source. The page's build has no md4c
// and reads no Markdown.

#include "cli/markdown_prose.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <string>

#include "analysis/sentence_finder.h"
#include "analysis/tally_counter.h"
#include "analysis/text_tally.h"
#include "host/host_error.h"
#include "host/host_files.h"
#include "pc/disk_text.h"

// The build defines SCRIBO_MARKDOWN where it links md4c.
#ifndef SCRIBO_MARKDOWN
#define SCRIBO_MARKDOWN 0
#endif
#if SCRIBO_MARKDOWN
#include <md4c-html.h>
#include <md4c.h>
#endif

namespace scribo {
namespace {

// The length of the front matter at the top of `document`: a first line "---", then up to and
// with the next line "---"; 0 when there is none.
std::size_t front_matter(std::string_view document) {
  // One line from `at`: its text without the line end, and where the next line starts.
  auto line_at = [&](std::size_t at, std::size_t& next) {
    std::size_t end = document.find('\n', at);
    next = end == std::string_view::npos ? document.size() : end + 1;
    if (end == std::string_view::npos) end = document.size();
    std::string_view line = document.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    return line;
  };
  std::size_t next;
  if (line_at(0, next) != "---" || next == document.size()) return 0;
  for (std::size_t at = next; at < document.size(); at = next) {
    if (line_at(at, next) == "---") return next;
  }
  return 0;
}

#if SCRIBO_MARKDOWN

// The character an entity reference stands for ("&amp;" is "&", "&#233;" is "é"), as md4c's
// HTML renderer decodes it: its paragraph's text, HTML's own escapes undone. An entity it does
// not know stands for itself.
std::string decoded_entity(std::string_view entity) {
  std::string html;
  md_html(
      entity.data(), static_cast<MD_SIZE>(entity.size()),
      [](const MD_CHAR* text, MD_SIZE size, void* out) {
        static_cast<std::string*>(out)->append(text, size);
      },
      &html, 0, 0);
  constexpr std::string_view kOpen = "<p>", kClose = "</p>\n";
  if (html.size() < kOpen.size() + kClose.size() || !html.starts_with(kOpen) ||
      !html.ends_with(kClose)) {
    return std::string(entity);
  }
  const std::string_view inner =
      std::string_view(html).substr(kOpen.size(), html.size() - kOpen.size() - kClose.size());
  static constexpr std::pair<std::string_view, char> kEscapes[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
  std::string out;
  for (std::size_t i = 0; i < inner.size();) {
    bool escaped = false;
    for (const auto& [escape, c] : kEscapes) {
      if (inner.substr(i).starts_with(escape)) {
        out += c;
        i += escape.size();
        escaped = true;
        break;
      }
    }
    if (!escaped) out += inner[i++];
  }
  return out;
}

class ProseReader {
 public:
  ProseReader(std::string_view document,
              const std::function<void(std::string_view, std::uint64_t)>& piece)
      : document_(document), piece_(piece) {}

  static int enter_block(MD_BLOCKTYPE, void*, void* self) {
    static_cast<ProseReader*>(self)->end_pending();
    return 0;
  }
  static int leave_block(MD_BLOCKTYPE type, void*, void* self) {
    auto& reader = *static_cast<ProseReader*>(self);
    switch (type) {
      case MD_BLOCK_P:
      case MD_BLOCK_H:
      case MD_BLOCK_TH:
      case MD_BLOCK_TD:
        reader.blank();
        reader.pending_ = false;
        break;
      default:
        reader.end_pending();  // the text of a tight list's item
    }
    return 0;
  }
  static int enter_span(MD_SPANTYPE type, void*, void* self) {
    if (type == MD_SPAN_A) static_cast<ProseReader*>(self)->link_opened_ = true;
    return 0;
  }
  static int leave_span(MD_SPANTYPE type, void*, void* self) {
    auto& reader = *static_cast<ProseReader*>(self);
    if (type == MD_SPAN_A) reader.link_opened_ = reader.autolink_ = false;
    return 0;
  }
  static int text(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* self) {
    static_cast<ProseReader*>(self)->text(type, std::string_view(text, size));
    return 0;
  }

 private:
  void text(MD_TEXTTYPE type, std::string_view text) {
    const bool in_document =
        text.data() >= document_.data() && text.data() + text.size() <= document_.end();
    const std::uint64_t offset =
        in_document ? static_cast<std::uint64_t>(text.data() - document_.data()) : end_;
    if (link_opened_) {
      // An autolink's text is its destination, written between '<' and '>'.
      autolink_ = in_document && offset > 0 && document_[offset - 1] == '<';
      link_opened_ = false;
    }
    if (autolink_) return;
    std::string decoded;
    switch (type) {
      case MD_TEXT_NORMAL:
        break;
      case MD_TEXT_ENTITY:
        decoded = decoded_entity(text);
        text = decoded;
        break;
      case MD_TEXT_NULLCHAR:
        text = std::string_view("\0", 1);
        break;
      case MD_TEXT_BR:
      case MD_TEXT_SOFTBR:
        blank();
        return;
      default:  // code, raw HTML, mathematics
        return;
    }
    piece_(text, offset);
    if (in_document) end_ = offset + text.size();
    pending_ = true;
  }
  void blank() { piece_(" ", end_); }
  void end_pending() {
    if (pending_) blank();
    pending_ = false;
  }

  std::string_view document_;
  const std::function<void(std::string_view, std::uint64_t)>& piece_;
  std::uint64_t end_ = 0;     // just after the last piece of the document
  bool pending_ = false;      // prose given since the last block's end
  bool link_opened_ = false;  // a link whose first text is still to come
  bool autolink_ = false;     // within an autolink
};

#endif

}  // namespace

bool markdown_available() {
  return SCRIBO_MARKDOWN != 0;
}

void read_markdown_prose(std::string_view document,
                         const std::function<void(std::string_view, std::uint64_t)>& piece) {
#if SCRIBO_MARKDOWN
  const std::size_t start = front_matter(document);
  const std::string_view body = document.substr(start);
  if (body.size() > UINT_MAX) throw HostError(EFBIG);
  ProseReader reader(document, piece);
  MD_PARSER parser{};
  parser.flags = MD_FLAG_TABLES;
  parser.enter_block = &ProseReader::enter_block;
  parser.leave_block = &ProseReader::leave_block;
  parser.enter_span = &ProseReader::enter_span;
  parser.leave_span = &ProseReader::leave_span;
  parser.text = &ProseReader::text;
  if (md_parse(body.data(), static_cast<MD_SIZE>(body.size()), &parser, &reader) != 0) {
    throw std::bad_alloc();
  }
#else
  (void)document;
  (void)piece;
  (void)front_matter;
  throw HostError(ENOTSUP);
#endif
}

std::uint64_t count_markdown_file(HostFile& file, TextTally& tally, SentenceFinder* finder) {
  // CommonMark's link references may stand anywhere: the document is read whole.
  std::string document;
  const bool device = file.is_character_device();
  for (;;) {
    constexpr std::size_t kReadBytes = 64 * 1024;
    const std::size_t had = document.size();
    document.resize(had + kReadBytes);
    const std::size_t n =
        file.read(std::span(reinterpret_cast<std::uint8_t*>(document.data() + had), kReadBytes));
    document.resize(had + n);
    if (n == 0) break;
    if (!device) {
      const std::size_t text =
          disk_text_length({reinterpret_cast<const std::uint8_t*>(document.data() + had), n});
      if (text < n) {
        document.resize(had + text);
        break;
      }
    }
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(document.data());
  if (finder != nullptr) finder->set_document(bytes, document.size());
  TallyCounter counts(tally);
  std::uint64_t counted = 0;
  read_markdown_prose(document, [&](std::string_view prose, std::uint64_t offset) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(prose.data());
    counts.count_run(p, prose.size());
    if (finder != nullptr) finder->feed(p, prose.size(), offset);
    counted += prose.size();
  });
  if (finder != nullptr) finder->finish();
  counts.store_into(tally);
  return counted;
}

}  // namespace scribo
