// The scan's loop, which takes the buffered bytes a run at a time for the echo and the count.

#include "analysis/scanner.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <span>
#include <utility>

#include "analysis/tally_counter.h"
#include "devices/channels.h"
#include "screen/console.h"
#include "trap/error_trap.h"
#include "trap/step_labels.h"

namespace scribo {
namespace {

constexpr int kChannel = 1;
// Bytes of a disk file echoed and counted in one go.
constexpr std::size_t kGatherBytes = 65536;

}  // namespace

void scan(Console& console, Channels& channels, ErrorTrap& trap, const std::string& prefix,
          const std::string& file_name, TextTally& tally) {
  trap.run(step::kScanStart,
           [&] { channels.open_channel(kChannel, prefix + file_name, ChannelMode::kInput); });
  // The echo of this file, paced where the user watches it; its last page is drawn when the
  // scan ends, however it ends.
  struct EchoOfTheFile {
    explicit EchoOfTheFile(Console& c) : console(c) { console.begin_echo(); }
    ~EchoOfTheFile() { console.end_echo(); }
    Console& console;
  } echo_of_the_file(console);
  TallyCounter counts(tally);
  // The first byte is read before the end is ever tested.
  const std::uint8_t first =
      trap.run(step::kReadChar, [&] { return channels.read_char(kChannel); });
  trap.run(step::kEchoChar,
           [&] { console.echo(std::string_view(reinterpret_cast<const char*>(&first), 1)); });
  counts.count(first);

  // A disk file's bytes are echoed and counted several blocks at a time, which lets the echo
  // leave out the lines that would scroll out unseen. The bytes held are echoed before
  // anything else can reach the screen: before a character device is waited for, and before
  // the error trap meets a failed read.
  const ChannelRecord* record = channels.record(kChannel);
  const bool gather = record != nullptr && !record->character_device;
  std::array<std::uint8_t, kGatherBytes> held;
  std::size_t held_count = 0;
  auto echo_held = [&] {
    if (held_count == 0) return;
    console.echo(std::string_view(reinterpret_cast<const char*>(held.data()), held_count));
    counts.count_run(held.data(), held_count);
    held_count = 0;
  };
  // The end test; a failure reaches the trap once the bytes held are on the screen, as if the
  // trap had run the test itself.
  auto at_end = [&] {
    try {
      return channels.at_end(kChannel);
    } catch (...) {
      echo_held();
      std::exception_ptr failure = std::current_exception();
      return trap.run(step::kScanEnd, [&] {
        if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
        return channels.at_end(kChannel);
      });
    }
  };
  // Every byte already in the channel's buffer is read, echoed and counted in one pass: none of
  // them can fail, and the end test between them is false.
  while (!at_end()) {
    std::span<const std::uint8_t> run = channels.buffered(kChannel);
    if (run.empty()) {
      echo_held();
      const std::uint8_t c =
          trap.run(step::kReadChar, [&] { return channels.read_char(kChannel); });
      console.echo(std::string_view(reinterpret_cast<const char*>(&c), 1));
      counts.count(c);
      continue;
    }
    if (!gather) {
      console.echo(std::string_view(reinterpret_cast<const char*>(run.data()), run.size()));
      counts.count_run(run.data(), run.size());
    } else {
      if (held_count + run.size() > held.size()) echo_held();
      std::memcpy(held.data() + held_count, run.data(), run.size());
      held_count += run.size();
    }
    channels.consume(kChannel, run.size());
  }
  echo_held();
  counts.store_into(tally);
  trap.run(step::kScanEnd, [&] { channels.close_channel(kChannel); });
}

}  // namespace scribo
