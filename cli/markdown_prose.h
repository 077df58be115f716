// The prose of a Markdown document: the text a reader of it sees, as pieces placed at their
// bytes in the source.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace scribo {

class HostFile;
class SentenceFinder;
struct TextTally;

// Whether this build reads Markdown (the Linux build does; the page's build has no parser).
bool markdown_available();

// The prose of `document`, a CommonMark document with GitHub's tables, read as bytes whatever
// its encoding: the text of paragraphs, headings, list items, block quotes, table cells,
// emphasis, link texts and image descriptions. Not prose: front matter (a block between "---"
// lines at the very top), code blocks and code spans, raw HTML and HTML comments, link
// destinations and titles, autolinks. Each soft or hard line break is one blank, and each
// leaf block (a paragraph, a heading, a table cell, the text of a tight list's item) ends with
// one; what is dropped leaves the blanks around it as they stand.
//
// `piece` is called with each run of prose in order: bytes of the document with their offset
// in it, or a blank that stands for no byte, with the offset where it falls.
void read_markdown_prose(std::string_view document,
                         const std::function<void(std::string_view, std::uint64_t)>& piece);

// The prose of a Markdown file counted as the scanner counts a file: the file read whole (up to
// its first byte 26, for a disk file), its prose counted into `tally` and given to `finder`,
// whose places are the source's. Returns how many bytes of prose were counted. Throws
// HostError.
std::uint64_t count_markdown_file(HostFile& file, TextTally& tally, SentenceFinder* finder);

}  // namespace scribo
