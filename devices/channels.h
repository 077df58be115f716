// The numbered channels the program reads and writes, and the devices behind them: the screen, the
// keyboard, disk files and the printers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "devices/canonical_name.h"
#include "host/host_files.h"
#include "host/printer_port.h"
#include "host/standard_output.h"
#include "numbers/numbers.h"

namespace scribo {

class Console;

enum class ChannelMode { kInput, kOutput };

// What a channel was opened on: a disk file (or a character device reached by a file name), or
// one of the device names.
enum class ChannelDevice { kFile, kKybd, kScrn, kCons, kCom1, kCom2, kLpt1, kLpt2, kLpt3, kPipe };

// One printer's line state, kept for the whole run.
struct PrinterState {
  int width = 80;
  int column = 0;  // printable bytes since the last carriage return
  bool last_was_cr = false;
};

// Channels are numbered from 1 to kLastChannel.
inline constexpr int kFirstChannel = 1, kLastChannel = 255;

inline constexpr int kUnlimitedWidth = 255;
inline constexpr std::size_t kBlockSize = 512;

struct ChannelRecord {
  std::uint8_t number = 0;
  ChannelMode mode = ChannelMode::kInput;
  ChannelDevice device = ChannelDevice::kFile;
  std::uint8_t width = kUnlimitedWidth;
  bool data_available = false;
  bool character_device = false;
  bool binary = false;
  std::uint16_t buffer_size = kBlockSize;
  std::uint16_t buffer_count = 0;
  std::uint16_t buffer_pos = 0;
  std::array<std::uint8_t, kBlockSize> buffer{};
  std::string canonical_name;
  std::unique_ptr<HostFile> file;        // a file or a device reached by a file name
  std::unique_ptr<PrinterPort> printer;  // LPT1-LPT3
};

// The numbered channels: files and devices opened by name, read a byte at a time or written in
// text items. Every failure raises its error code.
class Channels {
 public:
  Channels(Console& console, HostFileSystem& files, PrinterPorts& printers,
           StandardOutput& standard_output);
  ~Channels();
  Channels(const Channels&) = delete;
  Channels& operator=(const Channels&) = delete;

  void open_channel(int number, std::string_view name, ChannelMode mode);
  std::uint8_t read_char(int number);  // the one-character text, as its byte
  bool at_end(int number);
  void close_channel(int number);
  void close_all();

  void put_text(int number, std::string_view text);
  void put_number(int number, Number value);
  void put_spaces(int number, int count);
  void put_line(int number, std::string_view text);

  // Fast path for reading, the same as read_char/at_end byte by byte: the bytes of the channel's
  // buffer that read_char would hand out next without asking the operating system (stopping
  // before a byte 26 of a disk file); empty when the buffer is used up.
  std::span<const std::uint8_t> buffered(int number);
  void consume(int number, std::size_t count);  // hands out `count` of those bytes

  // The open channel `number`, or null.
  const ChannelRecord* record(int number) const;
  // Printer 1-3.
  const PrinterState& printer_state(int printer) const { return printer_states_[printer - 1]; }

 private:
  ChannelRecord& input_channel(int number);
  ChannelRecord& output_channel(int number);
  void open_device(ChannelRecord& record, ChannelDevice device, std::string_view name,
                   ChannelMode mode);
  void open_file(ChannelRecord& record, CanonicalName canonical);
  bool fill_buffer(ChannelRecord& record);
  bool next_is_end(ChannelRecord& record);
  void close_record(ChannelRecord& record);

  int column_of(const ChannelRecord& record) const;
  void write_item(ChannelRecord& record, std::string_view text);
  void write_bytes(ChannelRecord& record, std::string_view bytes);
  void write_line_end(ChannelRecord& record);
  void printer_byte(ChannelRecord& record, std::uint8_t byte, bool line_end_feed);
  void send(ChannelRecord& record, std::uint8_t byte);

  Console& console_;
  HostFileSystem& files_;
  PrinterPorts& printers_;
  StandardOutput& standard_output_;
  // The open channel `number`, or nullptr when it is not open or not a channel number.
  ChannelRecord* open_record(int number) const;

  std::array<std::unique_ptr<ChannelRecord>, kLastChannel + 1> table_{};
  std::array<PrinterState, 3> printer_states_{};
};

}  // namespace scribo
