// A printer that is a queue of the print spooler: the report's bytes held until their page is
// complete, then submitted as one job of one document.

#include "linux/spooler_printer.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "linux/spooler_client.h"
#include "posix/pending_page.h"
#include "posix/process_ends.h"

namespace scribo {
namespace {

constexpr const char* kJobTitle = "SCRIBOMETRIX";

// How often a wait for the spooler looks at the clock and the keys.
constexpr double kLookIntervalSeconds = 0.05;

// A connection to the spooler for one step (the printer's open, a page's submission), whose
// every wait ends at the step's deadline or at a Ctrl+Break: the call waiting then fails, and so
// does every call after it on this connection. Waiting is libcups's own, in poll(); its timeout
// callback says whether to go on.
class SpoolerConnection {
 public:
  // A spooler that cannot be reached is `unreachable`; one that does not take the connection
  // in time is not ready.
  SpoolerConnection(const SpoolerClient& cups, KeySource& keys, int deadline_ms,
                    const HostError& unreachable)
      : cups_(cups),
        keys_(keys),
        deadline_(std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms)) {
    http_ = cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC,
                              cups.cupsEncryption(), /*blocking=*/1, deadline_ms, nullptr);
    if (http_ == nullptr) {
      if (std::chrono::steady_clock::now() >= deadline_) throw HostError(EAGAIN);
      throw unreachable;
    }
    cups.httpSetTimeout(http_, kLookIntervalSeconds, &SpoolerConnection::go_on, this);
  }
  ~SpoolerConnection() { cups_.httpClose(http_); }
  SpoolerConnection(const SpoolerConnection&) = delete;
  SpoolerConnection& operator=(const SpoolerConnection&) = delete;

  http_t* http() const { return http_; }
  // After a call that failed: when its wait was given up, the spooler is not ready
  // (HostError(EAGAIN)), and a Ctrl+Break is left for the prompt that follows to take.
  void throw_if_given_up() const {
    if (given_up_) throw HostError(EAGAIN);
  }
  bool given_up() const { return given_up_; }

 private:
  static int go_on(http_t*, void* data) {
    auto* self = static_cast<SpoolerConnection*>(data);
    if (self->given_up_ || self->keys_.break_waiting() ||
        std::chrono::steady_clock::now() >= self->deadline_) {
      self->given_up_ = true;
      return 0;
    }
    return 1;
  }

  const SpoolerClient& cups_;
  KeySource& keys_;
  std::chrono::steady_clock::time_point deadline_;
  http_t* http_ = nullptr;
  bool given_up_ = false;
};

bool succeeded(ipp_status_t status) {
  return status <= IPP_STATUS_OK_CONFLICTING;
}

// Asks the spooler a question that it always answers, so that one that does not answer is
// found on this connection, within its deadline: the lookup of a destination may ask again on
// connections of the library's own, with waits of their own.
void expect_answer(const SpoolerClient& cups, const SpoolerConnection& connection) {
  ipp_t* response =
      cups.cupsDoRequest(connection.http(), cups.ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
  if (response == nullptr) {
    connection.throw_if_given_up();
    throw HostError(ENXIO);
  }
  cups.ippDelete(response);
}

// The destination, when it takes jobs now: one that rejects jobs is as unavailable as one that
// does not exist. A paused (stopped) queue that accepts jobs takes the job, to print it when
// it resumes.
std::string usable_destination(const SpoolerClient& cups, const SpoolerConnection& connection,
                               const std::optional<std::string>& queue) {
  cups_dest_t* dest =
      cups.cupsGetNamedDest(connection.http(), queue ? queue->c_str() : nullptr, nullptr);
  if (dest == nullptr) {
    connection.throw_if_given_up();
    throw HostError(ENXIO);
  }
  const char* accepting =
      cups.cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
  const bool usable = accepting == nullptr || std::strcmp(accepting, "false") != 0;
  std::string name = dest->name;
  cups.cupsFreeDests(1, dest);
  if (!usable) throw HostError(ENXIO);
  return name;
}

// What the spooler knows of a job that was created earlier; kUnknown when it answers without
// telling.
enum class JobFate { kGone, kAwaitingDocument, kSubmitted, kUnknown };

// Asks the spooler about job `id`; HostError when the spooler cannot be asked.
JobFate fate_of(const SpoolerClient& cups, const SpoolerConnection& connection, int id) {
  ipp_t* request = cups.ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  char uri[HTTP_MAX_URI];
  cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                        cups.ippPort(), "/jobs/%d", id);
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                    cups.cupsUser());
  static const char* const kWanted[] = {"job-state", "number-of-documents"};
  cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2,
                     nullptr, kWanted);
  ipp_t* response = cups.cupsDoRequest(connection.http(), request, "/");
  if (response == nullptr) {
    connection.throw_if_given_up();
    throw HostError(EIO, PrinterCondition::kFault);
  }
  const ipp_status_t status = cups.ippGetStatusCode(response);
  ipp_attribute_t* state = cups.ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
  ipp_attribute_t* documents =
      cups.ippFindAttribute(response, "number-of-documents", IPP_TAG_INTEGER);
  const int job_state = state != nullptr ? cups.ippGetInteger(state, 0) : 0;
  const int document_count = documents != nullptr ? cups.ippGetInteger(documents, 0) : 0;
  cups.ippDelete(response);
  if (status == IPP_STATUS_ERROR_NOT_FOUND) return JobFate::kGone;
  if (!succeeded(status) || state == nullptr) return JobFate::kUnknown;
  if (job_state == IPP_JSTATE_CANCELED || job_state == IPP_JSTATE_ABORTED) return JobFate::kGone;
  if (document_count > 0) return JobFate::kSubmitted;
  if (job_state == IPP_JSTATE_COMPLETED) return JobFate::kGone;
  return JobFate::kAwaitingDocument;
}

// Asks the spooler whether `destination` would take a job from this user now, without creating
// one.
bool takes_jobs(const SpoolerClient& cups, const SpoolerConnection& connection,
                const std::string& destination) {
  ipp_t* request = cups.ippNewRequest(IPP_OP_VALIDATE_JOB);
  char uri[HTTP_MAX_URI];
  cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                        cups.ippPort(), "/printers/%s", destination.c_str());
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                    cups.cupsUser());
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, kJobTitle);
  // Posted where a job would be, so that the same access rules apply.
  const std::string resource = "/printers/" + destination;
  ipp_t* response = cups.cupsDoRequest(connection.http(), request, resource.c_str());
  if (response == nullptr) {
    connection.throw_if_given_up();
    return false;
  }
  const bool valid = succeeded(cups.ippGetStatusCode(response));
  cups.ippDelete(response);
  return valid;
}

// The report's bytes go to the spooler as one job as soon as its page is complete, so that
// nothing that ends the program afterwards can lose it; no job exists before, so none is ever
// left empty. Bytes after the last complete page are submitted when the printer closes. While
// a refused page is held, a terminating signal offers it to the spooler once more before the
// program ends.
class SpoolerPrinter : public PrinterPort, private EndWork {
 public:
  SpoolerPrinter(const SpoolerClient& cups, KeySource& keys, int deadline_ms,
                 std::string destination)
      : cups_(cups), keys_(keys), deadline_ms_(deadline_ms), destination_(std::move(destination)) {}
  ~SpoolerPrinter() override {
    clear_end_work(this);
    if (job_ > 0) withdraw_unfinished_job();
  }

  void write_byte(std::uint8_t byte) override {
    page_.add_then(byte, [this] { submit(); });
  }

  void close() override {
    page_.restore_end();
    if (!page_.empty()) submit();
  }

  bool holds_job() const override { return !page_.empty(); }

 private:
  // A terminating signal ends the program while the page is held: it is offered once more.
  void at_end() noexcept override {
    page_.restore_end();
    if (page_.empty()) return;
    try {
      submit();
    } catch (const HostError&) {
    }
  }

  // Hands the held page to the spooler as one job; on success nothing is held any more. On
  // failure the page stays held, for the retry or for the program's end.
  void submit() {
    try {
      submit_once();
    } catch (const HostError&) {
      set_end_work(this);
      throw;
    }
    clear_end_work(this);
  }

  void submit_once() {
    // A spooler gone since the open refuses the page, as one that refuses the job.
    const SpoolerConnection connection(cups_, keys_, deadline_ms_,
                                       HostError(EIO, PrinterCondition::kFault));
    if (job_ > 0) {
      // An earlier try created a job for this page and may or may not have given it the
      // document; the spooler may also have dropped the job since.
      const JobFate fate = fate_of(cups_, connection, job_);
      if (fate == JobFate::kSubmitted) {
        submitted();
        return;
      }
      // Whether a refused submission's document arrived cannot be told: do not risk printing
      // twice.
      if (fate == JobFate::kUnknown) throw HostError(EIO, PrinterCondition::kFault);
      if (fate == JobFate::kGone) job_ = 0;
    }
    // A spooler that does not answer is found by a question first: a job created by a request
    // given up on would wait in its queue with no one to withdraw it.
    if (job_ == 0 && !takes_jobs(cups_, connection, destination_)) {
      throw HostError(EIO, PrinterCondition::kFault);
    }
    // A signal between the job's creation and its document would leave the job empty.
    const TerminatingSignalsHeld held;
    if (job_ == 0) {
      job_ = cups_.cupsCreateJob(connection.http(), destination_.c_str(), kJobTitle, 0, nullptr);
      if (job_ <= 0) {
        job_ = 0;
        connection.throw_if_given_up();
        throw HostError(EIO, PrinterCondition::kFault);
      }
    }
    try {
      send_document(connection);
    } catch (const HostError&) {
      // A connection given up on can ask nothing more; the next try asks about the job.
      if (!connection.given_up()) withdraw_if_empty(connection);
      throw;
    }
    submitted();
  }

  // After a refused document: a job the spooler holds without one would wait in its queue for
  // it, whatever ends the program, so it is withdrawn, and the next try starts a new one. A job
  // whose fate the spooler does not tell is kept, to be asked about again.
  void withdraw_if_empty(const SpoolerConnection& connection) {
    JobFate fate = JobFate::kUnknown;
    try {
      fate = fate_of(cups_, connection, job_);
    } catch (const HostError&) {
    }
    if (fate == JobFate::kAwaitingDocument) {
      cups_.cupsCancelJob2(connection.http(), destination_.c_str(), job_, 0);
      job_ = 0;
    } else if (fate == JobFate::kGone) {
      job_ = 0;
    }
  }

  // As the printer goes: a job created for a page that never reached it is withdrawn, unless
  // the spooler tells that its document did arrive.
  void withdraw_unfinished_job() noexcept {
    try {
      const SpoolerConnection connection(cups_, keys_, deadline_ms_, HostError(ENXIO));
      JobFate fate = JobFate::kUnknown;
      try {
        fate = fate_of(cups_, connection, job_);
      } catch (const HostError&) {
      }
      if (fate != JobFate::kSubmitted && !connection.given_up()) {
        cups_.cupsCancelJob2(connection.http(), destination_.c_str(), job_, 0);
      }
    } catch (const HostError&) {
    }
  }

  // Sends the held bytes as the job's one and last document.
  void send_document(const SpoolerConnection& connection) {
    http_t* http = connection.http();
    const char* name = destination_.c_str();
    http_status_t status = cups_.cupsStartDocument(http, name, job_, kJobTitle, CUPS_FORMAT_AUTO,
                                                   /*last_document=*/1);
    if (status == HTTP_STATUS_CONTINUE) {
      status = cups_.cupsWriteRequestData(http, page_.bytes().data(), page_.bytes().size());
    }
    const ipp_status_t finished = cups_.cupsFinishDocument(http, name);
    if (status != HTTP_STATUS_CONTINUE || !succeeded(finished)) {
      connection.throw_if_given_up();
      throw HostError(EIO, PrinterCondition::kFault);
    }
  }

  void submitted() {
    job_ = 0;
    page_.clear();
  }

  const SpoolerClient& cups_;
  KeySource& keys_;
  int deadline_ms_;
  std::string destination_;
  int job_ = 0;  // created for the held page by a try that failed
  PendingPage page_;
};

}  // namespace

std::unique_ptr<PrinterPort> open_spooler(const std::optional<std::string>& queue, KeySource& keys,
                                          int deadline_ms) {
  const SpoolerClient& cups = spooler_client();
  // A spooler that cannot be reached at all is not there.
  const SpoolerConnection connection(cups, keys, deadline_ms, HostError(ENXIO));
  expect_answer(cups, connection);
  std::string destination =
      usable_destination(cups, connection, queue && queue->empty() ? std::nullopt : queue);
  if (!takes_jobs(cups, connection, destination)) throw HostError(ENXIO);
  return std::make_unique<SpoolerPrinter>(cups, keys, deadline_ms, std::move(destination));
}

}  // namespace scribo
