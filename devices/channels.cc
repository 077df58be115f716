// Opening, reading, writing and closing channels, and the error code each failure of the host
// becomes.

#include "devices/channels.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>

#include "devices/canonical_name.h"
#include "errors/error_code.h"
#include "pc/ascii_text.h"
#include "pc/disk_text.h"
#include "pc/key_codes.h"
#include "screen/console.h"

namespace scribo {
namespace {

// The codes that a refused open and a failed read or close have in common.
std::optional<int> file_code(const HostError& e) {
  // An empty result means that no shared code fits, and each caller supplies its own default:
  // open_code falls back to 53, read_code to 57 or 75. A new case here therefore changes opening,
  // reading and closing at once.
  switch (e.error()) {
    case EACCES:
    case EPERM:
    case EISDIR:
      return code::kPathFileAccessError;
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
      return code::kPermissionDenied;
    case ENOMEDIUM:
      return code::kDiskNotReady;
    case EMEDIUMTYPE:
      return code::kDiskMediaError;
    case EIO:
      return code::kDeviceIoError;
    case ENXIO:
    case ENODEV:
      return code::kDeviceUnavailable;
    default:
      return std::nullopt;
  }
}

// The code of a refused open of a file for input.
int open_code(const HostError& e) {
  if (e.error() == ENOENT) {
    // ENOENT alone does not tell a missing file from a missing directory on the way to it, so the
    // host error's own flag decides between 53 and 76.
    return e.directory_missing() ? code::kPathNotFound : code::kFileNotFound;
  }
  if (e.error() == ENOTDIR) return code::kPathNotFound;
  return file_code(e).value_or(code::kFileNotFound);
}

// The code of a failed read or close of an input channel.
int read_code(const HostError& e, bool device) {
  return file_code(e).value_or(device ? code::kDeviceIoError : code::kPathFileAccessError);
}

// The code of a failed one-byte write to a printer.
int printer_code(const HostError& e) {
  // Kept apart from file_code because the same errno means something else on a printer: EBUSY is a
  // timeout (24) here but a refused permission (70) for a file.
  switch (e.error()) {
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
    case ENOMEDIUM:
      return code::kDeviceTimeout;
    case EIO:
      // EIO is refined by the condition the port reported. The break for a fault or an unknown
      // condition leaves only this inner switch, so both end at the device fault (25) below.
      switch (e.condition()) {
        case PrinterCondition::kPaperOut:
          return code::kOutOfPaper;
        case PrinterCondition::kOffLine:
          return code::kDeviceTimeout;
        case PrinterCondition::kFault:
        case PrinterCondition::kUnknown:
          break;
      }
      return code::kDeviceFault;
    case ENOSPC:
      return code::kOutOfPaper;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENXIO:
    case ENODEV:
    case EPIPE:
    case EBADF:
      return code::kDeviceUnavailable;
    default:
      return code::kDeviceIoError;
  }
}

// Guards every index into table_ that comes from a caller. The table has kLastChannel + 1 entries,
// so 255 is a valid index and entry 0 stays unused.
bool is_channel_number(int number) {
  return number >= kFirstChannel && number <= kLastChannel;
}

// A device name: its first four characters name a device, compared in any letter case, and the
// fifth is ":".
ChannelDevice device_of(std::string_view name) {
  // The colon must be the fifth character exactly. "lpt1:bin" is a printer with an option after
  // the colon, while "LPT1" without its colon and "C:KYBD" are both taken as file names.
  if (name.size() < 5 || name[4] != ':') return ChannelDevice::kFile;
  char head[4];
  for (int i = 0; i < 4; ++i) head[i] = capital(name[i]);
  const std::string_view h(head, 4);
  static constexpr std::pair<std::string_view, ChannelDevice> kDevices[] = {
      {"KYBD", ChannelDevice::kKybd}, {"SCRN", ChannelDevice::kScrn},
      {"CONS", ChannelDevice::kCons}, {"COM1", ChannelDevice::kCom1},
      {"COM2", ChannelDevice::kCom2}, {"LPT1", ChannelDevice::kLpt1},
      {"LPT2", ChannelDevice::kLpt2}, {"LPT3", ChannelDevice::kLpt3},
      {"PIPE", ChannelDevice::kPipe},
  };
  for (const auto& [device_name, device] : kDevices) {
    if (h == device_name) return device;
  }
  return ChannelDevice::kFile;
}

bool is_printer(ChannelDevice device) {
  return device == ChannelDevice::kLpt1 || device == ChannelDevice::kLpt2 ||
         device == ChannelDevice::kLpt3;
}

int printer_index(ChannelDevice device) {
  // Relies on kLpt1, kLpt2 and kLpt3 standing next to each other in ChannelDevice: kLpt3 gives 2.
  // The result indexes printer_states_; the ports themselves are numbered from 1.
  return static_cast<int>(device) - static_cast<int>(ChannelDevice::kLpt1);
}

// The printer option after the colon: nothing (text mode) or "BIN", with blanks around it.
bool binary_option(std::string_view option) {
  auto blank = [](char c) { return c == ' '; };
  while (!option.empty() && blank(option.front())) option.remove_prefix(1);
  while (!option.empty() && blank(option.back())) option.remove_suffix(1);
  // Any option other than blanks or BIN raises 64, so "LPT1: bin " is binary, "LPT1:" is text mode
  // and "LPT1:X" does not open.
  if (option.empty()) return false;
  if (option.size() == 3 && capital(option[0]) == 'B' && capital(option[1]) == 'I' &&
      capital(option[2]) == 'N') {
    return true;
  }
  raise_error(code::kBadFileName);
}

}  // namespace

// Keeps references only: the console, the file system, the printer ports and the standard output
// must all outlive this object.
Channels::Channels(Console& console, HostFileSystem& files, PrinterPorts& printers,
                   StandardOutput& standard_output)
    : console_(console), files_(files), printers_(printers), standard_output_(standard_output) {}

// Handles still open are let go quietly; the program closes its channels itself.
Channels::~Channels() = default;

ChannelRecord* Channels::open_record(int number) const {
  return is_channel_number(number) ? table_[number].get() : nullptr;
}

const ChannelRecord* Channels::record(int number) const {
  return open_record(number);
}

// --- Opening -----------------------------------------------------------------------------------

void Channels::open_channel(int number, std::string_view name, ChannelMode mode) {
  // The order of the checks decides which code wins when several things are wrong. The name is
  // resolved before the number is looked at, so a malformed file name raises 64 even with a
  // channel number that is out of range or already open.
  if (name.empty()) raise_error(code::kBadFileNameOrNumber);
  const ChannelDevice device = device_of(name);
  CanonicalName canonical;
  if (device == ChannelDevice::kFile) canonical = resolve_name(name, files_);
  if (!is_channel_number(number)) raise_error(code::kBadFileNameOrNumber);
  if (table_[number]) raise_error(code::kFileAlreadyOpen);

  std::unique_ptr<ChannelRecord> record;
  try {
    record = std::make_unique<ChannelRecord>();
  } catch (const std::bad_alloc&) {
    raise_error(code::kOutOfMemory);
  }
  record->number = static_cast<std::uint8_t>(number);
  record->mode = mode;
  record->device = device;
  // On failure the record goes with this frame and the number stays free.
  if (device == ChannelDevice::kFile) {
    open_file(*record, std::move(canonical));
  } else {
    open_device(*record, device, name, mode);
  }
  // The record enters the table only once it is fully opened, so no other method can see a
  // half-opened channel.
  table_[number] = std::move(record);
}

void Channels::open_file(ChannelRecord& record, CanonicalName canonical) {
  if (record.mode != ChannelMode::kInput) raise_error(code::kBadFileMode);
  // Opening a FIFO waits for its writer: the screen should be current meanwhile.
  console_.flush();
  // Host errors are turned into codes right here, since callers such as close_channel and
  // close_all catch ErrorRaised only.
  try {
    record.file = files_.open_for_reading(
        {canonical.text, canonical.as_typed, canonical.from_current_directory});
  } catch (const HostError& e) {
    raise_error(open_code(e));
  }
  record.canonical_name = std::move(canonical.text);
  record.buffer_size = kBlockSize;
  record.buffer_count = 0;
  record.buffer_pos = 0;
  record.data_available = true;
  // A character device is read one byte at a time in raw mode, so a read asks for no more than the
  // byte the program wants next. If the switch to raw mode fails, the exception drops the record,
  // and the opened file with it.
  if (record.file->is_character_device()) {
    record.character_device = true;
    record.buffer_size = 1;
    try {
      record.file->switch_to_raw();
    } catch (const HostError&) {
      raise_error(code::kDeviceIoError);
    }
  }
}

void Channels::open_device(ChannelRecord& record, ChannelDevice device, std::string_view name,
                           ChannelMode mode) {
  switch (device) {
    case ChannelDevice::kKybd:
      if (mode != ChannelMode::kInput) raise_error(code::kBadFileMode);
      record.data_available = true;
      return;
    case ChannelDevice::kScrn:
      if (mode != ChannelMode::kOutput) raise_error(code::kBadFileMode);
      record.width = ScreenModel::kColumns;
      return;
    case ChannelDevice::kCons:
      if (mode != ChannelMode::kOutput) raise_error(code::kBadFileMode);
      record.width = kUnlimitedWidth;
      return;
    case ChannelDevice::kLpt1:
    case ChannelDevice::kLpt2:
    case ChannelDevice::kLpt3: {
      if (mode != ChannelMode::kOutput) raise_error(code::kBadFileMode);
      // substr(5) cannot go past the end, because device_of returns a printer only for names of at
      // least five characters. The option is checked before the port is opened, so a bad one
      // leaves the printer untouched.
      record.binary = binary_option(name.substr(5));
      const int index = printer_index(device);
      try {
        record.printer = printers_.open(index + 1);
      } catch (const HostError& e) {
        // A printer that does not answer in time (a stalled spooler) is there but not ready.
        raise_error(e.error() == EAGAIN ? code::kDeviceTimeout : code::kDeviceUnavailable);
      }
      if (!record.printer) raise_error(code::kDeviceUnavailable);
      // The width is copied at opening, but the column and the carriage return flag stay in
      // printer_states_. A printer closed in mid-line and opened again therefore continues at its
      // old column.
      record.width = static_cast<std::uint8_t>(printer_states_[index].width);
      return;
    }
    case ChannelDevice::kCom1:
    case ChannelDevice::kCom2:
    case ChannelDevice::kPipe:
    case ChannelDevice::kFile:
      // The serial ports and the pipe are recognized as device names only to be refused with 68
      // instead of being looked up as files. kFile does not arrive here, as open_channel sends it
      // to open_file.
      break;
  }
  raise_error(code::kDeviceUnavailable);
}

// --- Reading -----------------------------------------------------------------------------------

ChannelRecord& Channels::input_channel(int number) {
  ChannelRecord* const open = open_record(number);
  if (!open) raise_error(code::kBadFileNameOrNumber);
  ChannelRecord& record = *open;
  // Reading from an output channel raises 62, as if its input had run out, whereas at_end raises a
  // different code for the same channel.
  if (record.mode != ChannelMode::kInput) raise_error(code::kInputPastEnd);
  return record;
}

bool Channels::fill_buffer(ChannelRecord& record) {
  // A device read may wait for its byte: show what has been written so far.
  if (record.character_device) console_.flush();
  std::size_t delivered;
  try {
    // Overwrites the buffer from its start, so it may be called only when buffer_pos has reached
    // buffer_count. A failed read leaves the positions and data_available as they were, and the
    // next call asks the host again.
    delivered = record.file->read(std::span(record.buffer.data(), record.buffer_size));
  } catch (const HostError& e) {
    raise_error(read_code(e, record.character_device));
  }
  // Zero bytes mean the end for good: nothing sets data_available again after opening, so later
  // calls report the end without another read.
  if (delivered == 0) {
    record.data_available = false;
    return false;
  }
  record.buffer_count = static_cast<std::uint16_t>(std::min<std::size_t>(delivered, kBlockSize));
  record.buffer_pos = 0;
  return true;
}

// True when the next byte is the end; otherwise it waits in the buffer at buffer_pos.
bool Channels::next_is_end(ChannelRecord& record) {
  if (!record.data_available) return true;
  if (record.buffer_pos == record.buffer_count && !fill_buffer(record)) return true;
  // The end mark counts only in disk files; a character device delivers it as an ordinary byte.
  // The mark stays unread in the buffer, and clearing data_available hides it and whatever follows
  // it.
  if (!record.character_device && ends_disk_text(record.buffer[record.buffer_pos])) {
    record.data_available = false;
    return true;
  }
  return false;
}

std::uint8_t Channels::read_char(int number) {
  ChannelRecord& record = input_channel(number);
  if (record.device == ChannelDevice::kKybd) {
    // A leftover byte here is the second half of an extended key and must go out before another
    // key is awaited. For an extended key with code 72, the first call returns 0 and stores 72,
    // and the second returns 72 without waiting.
    if (record.buffer_pos < record.buffer_count) return record.buffer[record.buffer_pos++];
    for (;;) {
      const std::optional<Key> key = console_.wait_any_key();
      if (!key) raise_error(code::kInputPastEnd);
      if (key->kind == Key::Kind::kCharacter) return key->code;
      if (key->kind == Key::Kind::kExtended) {
        // An extended key is two characters: 0 now, its code on the next read.
        record.buffer[0] = key->code;
        record.buffer_count = 1;
        record.buffer_pos = 0;
        return 0;
      }
    }
  }
  if (next_is_end(record)) raise_error(code::kInputPastEnd);
  return record.buffer[record.buffer_pos++];
}

bool Channels::at_end(int number) {
  ChannelRecord* const open = open_record(number);
  if (!open) raise_error(code::kBadFileNameOrNumber);
  ChannelRecord& record = *open;
  // CONS has to be tested first, because it is also an output channel and would otherwise raise 5
  // instead of 54. The keyboard is refused since its end cannot be known without waiting for a
  // key.
  if (record.device == ChannelDevice::kCons) raise_error(code::kBadFileMode);
  if (record.mode != ChannelMode::kInput || record.device == ChannelDevice::kKybd) {
    raise_error(code::kIllegalFunctionCall);
  }
  // May fill the buffer, and so may wait on a device, but consumes nothing: the byte it finds is
  // the one read_char returns next.
  return next_is_end(record);
}

std::span<const std::uint8_t> Channels::buffered(int number) {
  ChannelRecord& record = input_channel(number);
  if (record.device != ChannelDevice::kKybd && !record.data_available) return {};
  // The span points into the record's own buffer, so it is valid only until the next refill or the
  // close. An empty span does not prove the end of the input; only at_end or read_char goes on to
  // refill the buffer.
  const std::uint8_t* begin = record.buffer.data() + record.buffer_pos;
  std::size_t count = record.buffer_count - record.buffer_pos;
  if (record.device == ChannelDevice::kFile && !record.character_device) {
    count = disk_text_length({begin, count});
  }
  return {begin, count};
}

void Channels::consume(int number, std::size_t count) {
  ChannelRecord& record = input_channel(number);
  // The count is cut to what the buffer holds: consuming 10 with 3 left advances by 3, so
  // buffer_pos never passes buffer_count.
  const std::size_t left = record.buffer_count - record.buffer_pos;
  record.buffer_pos = static_cast<std::uint16_t>(record.buffer_pos + std::min(count, left));
}

// --- Closing -----------------------------------------------------------------------------------

void Channels::close_record(ChannelRecord& record) {
  if (record.file) {
    const bool device = record.character_device;
    try {
      // Moving the file out of the record first means that its handle is released when this block
      // is left, even if close throws, and that the record no longer owns a file.
      std::unique_ptr<HostFile> file = std::move(record.file);
      file->close();
    } catch (const HostError& e) {
      raise_error(read_code(e, device));
    }
  } else if (record.printer) {
    try {
      record.printer->close();
      record.printer.reset();
    } catch (const HostError& e) {
      // Whether record.printer is still set afterwards is the signal to close_channel: set means
      // that the job is still held and the channel must stay open.
      if (!record.printer->holds_job()) record.printer.reset();
      // A printer's close fails as its writes do.
      raise_error(printer_code(e));
    }
  }
}

void Channels::close_channel(int number) {
  // Closing a number that is not open, or is no channel number at all, does nothing and raises
  // nothing.
  if (!open_record(number)) return;
  // The record goes even when the close fails, except on a printer that still holds a page it
  // could not make sure of: the channel keeps it, and closing it again tries it again in full.
  std::unique_ptr<ChannelRecord> record = std::move(table_[number]);
  try {
    close_record(*record);
  } catch (const ErrorRaised&) {
    if (record->printer) table_[number] = std::move(record);
    throw;
  }
}

void Channels::close_all() {
  int first_failure = 0;
  for (int number = kFirstChannel; number <= kLastChannel; ++number) {
    if (!table_[number]) continue;
    try {
      close_channel(number);
    } catch (const ErrorRaised& e) {
      // One failure does not keep the later channels from being closed. If channel 2 fails with 25
      // and channel 5 with 57, both are tried and 25 is raised at the end. Zero can stand for no
      // failure because no code in the list is 0.
      if (first_failure == 0) first_failure = e.code();
    }
  }
  if (first_failure != 0) raise_error(first_failure);
}

// --- Output ------------------------------------------------------------------------------------

ChannelRecord& Channels::output_channel(int number) {
  ChannelRecord* const open = open_record(number);
  if (!open) raise_error(code::kBadFileNameOrNumber);
  ChannelRecord& record = *open;
  if (record.mode != ChannelMode::kOutput) raise_error(code::kBadFileMode);
  return record;
}

int Channels::column_of(const ChannelRecord& record) const {
  // The result counts from 0, while the console's cursor counts from 1. CONS has no column of its
  // own and reports 0.
  if (record.device == ChannelDevice::kScrn) return console_.cursor_column() - 1;
  if (is_printer(record.device)) return printer_states_[printer_index(record.device)].column;
  return 0;
}

void Channels::write_item(ChannelRecord& record, std::string_view text) {
  if (text.empty()) return;
  if (record.device == ChannelDevice::kScrn) {
    console_.put_text(text);  // the console's own fit rule, with its cursor
    return;
  }
  if (record.width != kUnlimitedWidth) {
    const int width = record.width;
    const int column = column_of(record);
    const auto length = static_cast<long long>(text.size());
    // An item that does not fit in the rest of the line starts a new one. At width 80 and column
    // 70, 10 characters stay on the line and 11 move to the next. At column 0 there is nothing to
    // gain, so a long item is sent at once and printer_byte wraps it. The column can exceed the
    // width after binary output, which is not wrapped.
    if (column != 0 && (length >= 256 || column > width || width - column < length)) {
      write_line_end(record);
    }
  }
  write_bytes(record, text);
}

void Channels::write_bytes(ChannelRecord& record, std::string_view bytes) {
  if (record.device == ChannelDevice::kScrn) {
    console_.write_text(bytes);
  } else if (record.device == ChannelDevice::kCons) {
    // Byte 255 never reaches standard output.
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
      if (static_cast<std::uint8_t>(c) != 255) out += c;
    }
    if (out.empty()) return;
    try {
      standard_output_.write(out);
    } catch (const HostError&) {
      raise_error(code::kDeviceIoError);
    }
  } else {
    // Passing false marks these bytes as the program's own, so a line feed inside the text is sent
    // even right after a carriage return.
    for (char c : bytes) printer_byte(record, static_cast<std::uint8_t>(c), false);
  }
}

void Channels::write_line_end(ChannelRecord& record) {
  if (record.device == ChannelDevice::kScrn) {
    console_.write_char(control::kCarriageReturn);
  } else if (record.device == ChannelDevice::kCons) {
    write_bytes(record, "\r\n");
  } else {
    // Both modes end up sending one carriage return and one line feed. In text mode the return
    // brings its own feed and the second call sends nothing; in binary mode each call sends its
    // byte.
    printer_byte(record, control::kCarriageReturn, false);
    printer_byte(record, control::kLineFeed, true);
  }
}

void Channels::send(ChannelRecord& record, std::uint8_t byte) {
  // A printer may keep the program waiting for room: the screen is current meanwhile.
  console_.flush();
  try {
    record.printer->write_byte(byte);
  } catch (const HostError& e) {
    raise_error(printer_code(e));
  }
}

// One byte through the printer's line state. A byte is counted only once it has been sent.
void Channels::printer_byte(ChannelRecord& record, std::uint8_t byte, bool line_end_feed) {
  // The new column is worked out first and stored only after send succeeds, so a byte the printer
  // refused does not shift the line state.
  PrinterState& state = printer_states_[printer_index(record.device)];
  int column = state.column;
  if (byte >= 32) {
    ++column;
  } else if (byte == control::kCarriageReturn) {
    column = 0;
  } else if (byte == control::kBackspace && column > 0) {
    --column;
  }
  // Binary mode passes each byte unchanged, with no feed added after a carriage return and no
  // wrapping at the width, yet still tracks the column for later output.
  if (record.binary) {
    send(record, byte);
    state.column = column;
    state.last_was_cr = byte == control::kCarriageReturn;
    return;
  }
  // The line feed of a line end after a carriage return was already sent with it.
  if (!(byte == control::kLineFeed && line_end_feed && state.last_was_cr)) send(record, byte);
  state.column = column;
  state.last_was_cr = false;
  if (byte == control::kCarriageReturn) {
    state.last_was_cr = true;
    send(record, control::kLineFeed);
  }
  // At width 80, the character sent at column 79 makes the column 80, and the line is ended at
  // once. The recursion goes one level deep, since a carriage return is below 32 and sets the
  // column to 0.
  if (byte >= 32 && record.width != kUnlimitedWidth && state.column >= record.width) {
    printer_byte(record, control::kCarriageReturn, false);
  }
}

void Channels::put_text(int number, std::string_view text) {
  write_item(output_channel(number), text);
}

void Channels::put_line(int number, std::string_view text) {
  ChannelRecord& record = output_channel(number);
  // Empty text writes nothing here, but the line end still follows, which makes an empty line.
  write_item(record, text);
  write_line_end(record);
}

void Channels::put_number(int number, Number value) {
  ChannelRecord& record = output_channel(number);
  // The number goes out as one item, so its digits move to a new line together when they do not
  // fit.
  write_item(record, number_text(value));
  write_line_end(record);
}

void Channels::put_spaces(int number, int count) {
  ChannelRecord& record = output_channel(number);
  if (record.device == ChannelDevice::kScrn) {
    console_.put_spaces(count);
    return;
  }
  // Whole lines' worth of blanks are dropped: at width 80, a count of 85 gives 5 blanks, and 80 or
  // a negative count gives none. They bypass the fit rule of write_item, so 5 blanks at column 78
  // put 2 on this line and 3 on the next.
  const int blanks = std::max(count, 0) % record.width;
  if (blanks == 0) return;
  write_bytes(record, std::string(static_cast<std::size_t>(blanks), ' '));
}

}  // namespace scribo
