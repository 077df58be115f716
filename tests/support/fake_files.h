// Fakes of the host's files, printers and standard output, held in memory.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host_files.h"
#include "host/printer_port.h"
#include "host/standard_output.h"
#include "posix/printer_file.h"
#include "posix/read_ahead.h"

namespace scribo::test_support {

// A host file system held in memory: files by canonical name, and errno values that the test
// sets to make the next open, read, raw switch or close fail. Disk files may be opened through
// the read-ahead layer, and a file may hold a byte that cannot be read.
class FakeFileSystem : public HostFileSystem {
 public:
  struct Entry {
    std::string content;
    bool device = false;
  };

  char current_drive() override { return drive; }
  std::optional<std::string> current_directory(char d) override {
    auto it = directories.find(d);
    if (it == directories.end()) return std::nullopt;
    return it->second;
  }
  std::unique_ptr<HostFile> open_for_reading(const HostFileName& name) override {
    const std::string_view canonical = name.canonical;
    opened.emplace_back(canonical);
    if (open_error != 0) throw HostError(open_error);
    if (open_missing_directory) throw HostError::missing_directory();
    auto it = files.find(std::string(canonical));
    if (it == files.end()) throw HostError(ENOENT);
    if (read_ahead_bytes != 0 && !it->second.device) {
      return read_ahead(std::make_unique<Positioned>(*this, it->second), read_ahead_bytes);
    }
    return std::make_unique<File>(*this, it->second);
  }

  char drive = 'C';
  std::map<char, std::string> directories{{'C', "DOCS"}};
  std::map<std::string, Entry> files;
  int open_error = 0;
  bool open_missing_directory = false;
  int read_error = 0;
  int raw_error = 0;
  int close_error = 0;
  // A byte of every file that the medium cannot give: a read that reaches it fails with
  // `failing_error` or, with `failing_short`, delivers the bytes before it; a read that starts
  // on it fails. npos: none (the medium put right).
  std::size_t failing_byte = std::string::npos;
  int failing_error = EIO;
  bool failing_short = false;
  std::size_t most_per_read = std::string::npos;  // a file system that hands out less
  // The next this many reads of a disk file read ahead are interrupted (EINTR).
  int interrupted_reads = 0;
  // Disk files are read ahead in blocks of this many bytes; 0: read as the channel asks.
  std::size_t read_ahead_bytes = 0;

  std::vector<std::string> opened;
  std::vector<std::size_t> read_sizes;  // what each read asked for
  struct HostRead {
    std::size_t offset, size;
    bool failed;
    bool operator==(const HostRead&) const = default;
  };
  std::vector<HostRead> host_reads;  // each read of a file as it reached the medium
  int raw_switches = 0;
  int closes = 0;

 private:
  // A read of `into.size()` bytes of `entry` from `offset`, as the medium answers it.
  std::size_t serve(const Entry& entry, std::size_t offset, std::span<std::uint8_t> into) {
    const std::size_t end = entry.content.size();
    std::size_t n = offset >= end ? 0 : std::min({into.size(), end - offset, most_per_read});
    const bool reaches = failing_byte < end && offset <= failing_byte && offset + n > failing_byte;
    host_reads.push_back(
        {offset, into.size(), reaches && (!failing_short || offset == failing_byte)});
    if (host_reads.back().failed) throw HostError(failing_error);
    if (reaches) n = failing_byte - offset;
    std::copy_n(entry.content.data() + offset, n, into.data());
    return n;
  }

  class File : public HostFile {
   public:
    File(FakeFileSystem& fs, const Entry& entry) : fs_(fs), entry_(entry) {}
    bool is_character_device() const override { return entry_.device; }
    void switch_to_raw() override {
      if (fs_.raw_error != 0) throw HostError(fs_.raw_error);
      ++fs_.raw_switches;
    }
    std::size_t read(std::span<std::uint8_t> into) override {
      fs_.read_sizes.push_back(into.size());
      if (fs_.read_error != 0) throw HostError(fs_.read_error);
      const std::size_t n = fs_.serve(entry_, pos_, into);
      pos_ += n;
      return n;
    }
    void close() override {
      ++fs_.closes;
      if (fs_.close_error != 0) throw HostError(fs_.close_error);
    }

   private:
    FakeFileSystem& fs_;
    const Entry& entry_;
    std::size_t pos_ = 0;
  };

  // A disk file as the read-ahead layer reads it.
  class Positioned : public PositionedFile {
   public:
    Positioned(FakeFileSystem& fs, const Entry& entry) : fs_(fs), entry_(entry) {}
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> into) override {
      if (fs_.read_error != 0) throw HostError(fs_.read_error);
      if (fs_.interrupted_reads > 0) {
        --fs_.interrupted_reads;
        throw HostError(EINTR);
      }
      return fs_.serve(entry_, static_cast<std::size_t>(offset), into);
    }
    std::uint64_t size() override { return entry_.content.size(); }
    void close() override {
      ++fs_.closes;
      if (fs_.close_error != 0) throw HostError(fs_.close_error);
    }

   private:
    FakeFileSystem& fs_;
    const Entry& entry_;
  };
};

// Printers 1-3 that keep what they are sent. `write_error` makes every write fail once
// `writes_before_failure` more bytes have gone through.
class FakePrinters : public PrinterPorts {
 public:
  std::unique_ptr<PrinterPort> open(int printer) override {
    ++opens;
    if (open_error != 0) throw HostError(open_error);
    return std::make_unique<Port>(*this, printer);
  }

  std::string& sent(int printer) { return sent_[printer - 1]; }

  int open_error = 0;
  int write_error = 0;
  PrinterCondition condition = PrinterCondition::kUnknown;
  int writes_before_failure = 0;
  int close_error = 0;
  bool spooled = false;  // a failed close is a refused job, held for the next close
  int opens = 0;
  int closes = 0;
  int writes = 0;  // one per byte, failed ones included

 private:
  class Port : public PrinterPort {
   public:
    Port(FakePrinters& owner, int printer) : owner_(owner), printer_(printer) {}
    void write_byte(std::uint8_t byte) override {
      ++owner_.writes;
      if (owner_.write_error != 0) {
        if (owner_.writes_before_failure == 0) {
          throw HostError(owner_.write_error, owner_.condition);
        }
        --owner_.writes_before_failure;
      }
      owner_.sent(printer_) += static_cast<char>(byte);
    }
    void close() override {
      ++owner_.closes;
      if (owner_.close_error != 0) {
        held_ = owner_.spooled;
        throw HostError(owner_.close_error,
                        owner_.spooled ? PrinterCondition::kFault : PrinterCondition::kUnknown);
      }
      held_ = false;
    }
    bool holds_job() const override { return held_; }

   private:
    FakePrinters& owner_;
    int printer_;
    bool held_ = false;
  };

  std::string sent_[3];
};

// A printer file held in memory, as a file system that keeps appended bytes in its cache until
// they are synced: a sync that fails (`sync_error`) loses every byte since the last good one,
// unless `failed_sync_keeps`.
// `close_error` makes the close fail.
class FakeFileSink : public FileSink {
 public:
  struct State {
    std::string content;
    std::size_t synced = 0;
    int sync_error = 0;
    bool failed_sync_keeps = false;  // a failed sync leaves the bytes in the file, as Linux does
    int close_error = 0;
    int syncs = 0;
    bool closed = false;
  };
  explicit FakeFileSink(State& state) : state_(state) {}

  std::uint64_t size() override { return state_.content.size(); }
  std::uint64_t append(std::uint8_t byte) override {
    state_.content += static_cast<char>(byte);
    return state_.content.size();
  }
  void sync() override {
    ++state_.syncs;
    if (state_.sync_error != 0) {
      if (!state_.failed_sync_keeps) state_.content.resize(state_.synced);
      throw HostError(state_.sync_error);
    }
    state_.synced = state_.content.size();
  }
  void cut_back(std::uint64_t size) override {
    state_.content.resize(size);
    state_.synced = std::min<std::size_t>(state_.synced, size);
  }
  void close() override {
    state_.closed = true;
    if (state_.close_error != 0) throw HostError(state_.close_error);
  }

 private:
  State& state_;
};

// Printer 1 is a file held by a FakeFileSink.
class FakeFilePrinters : public PrinterPorts {
 public:
  std::unique_ptr<PrinterPort> open(int) override {
    return std::make_unique<PrinterFile>(std::make_unique<FakeFileSink>(file));
  }
  FakeFileSink::State file;
};

// Standard output that keeps what it is sent; `error` makes every write fail.
class FakeStandardOutput : public StandardOutput {
 public:
  void write(std::string_view bytes) override {
    if (error != 0) throw HostError(error);
    sent.append(bytes);
  }

  int error = 0;
  std::string sent;
};

}  // namespace scribo::test_support
