// A printer that is a queue of the print spooler: the report's bytes held until their page is
// complete, then submitted as one job of one document.

#include "linux/spooler_printer.h"

#include <cerrno>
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

bool succeeded(ipp_status_t status) {
  return status <= IPP_STATUS_OK_CONFLICTING;
}

// The destination, when it takes jobs now: one that rejects jobs is as unavailable as one that
// does not exist. A paused (stopped) queue that accepts jobs takes the job, to print it when
// it resumes.
std::string usable_destination(const SpoolerClient& cups, const std::optional<std::string>& queue) {
  cups_dest_t* dest =
      cups.cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue ? queue->c_str() : nullptr, nullptr);
  if (dest == nullptr) throw HostError(ENXIO);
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
JobFate fate_of(const SpoolerClient& cups, int id) {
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
  ipp_t* response = cups.cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  if (response == nullptr) throw HostError(EIO, PrinterCondition::kFault);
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
bool takes_jobs(const SpoolerClient& cups, const std::string& destination) {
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
  ipp_t* response = cups.cupsDoRequest(CUPS_HTTP_DEFAULT, request, resource.c_str());
  if (response == nullptr) return false;
  const bool valid = succeeded(cups.ippGetStatusCode(response));
  cups.ippDelete(response);
  return valid;
}

// The report's bytes go to the spooler as one job as soon as its page is complete, so that
// nothing that ends the program afterwards can lose it; no job exists before, so none is ever
// left empty. Bytes after the last complete page are submitted when the printer closes.
class SpoolerPrinter : public PrinterPort {
 public:
  SpoolerPrinter(const SpoolerClient& cups, std::string destination)
      : cups_(cups), destination_(std::move(destination)) {}
  ~SpoolerPrinter() override {
    // A job created for a page that never reached it is withdrawn.
    if (job_ > 0) cups_.cupsCancelJob2(CUPS_HTTP_DEFAULT, destination_.c_str(), job_, 0);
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
  // Hands the held page to the spooler as one job; on success nothing is held any more.
  void submit() {
    if (job_ > 0) {
      // An earlier try created a job for this page and may or may not have given it the
      // document; the spooler may also have dropped the job since.
      const JobFate fate = fate_of(cups_, job_);
      if (fate == JobFate::kSubmitted) {
        submitted();
        return;
      }
      // Whether a refused submission's document arrived cannot be told: do not risk printing
      // twice.
      if (fate == JobFate::kUnknown) throw HostError(EIO, PrinterCondition::kFault);
      if (fate == JobFate::kGone) job_ = 0;
    }
    // A signal between the job's creation and its document would leave the job empty.
    const TerminatingSignalsHeld held;
    if (job_ == 0) {
      job_ = cups_.cupsCreateJob(CUPS_HTTP_DEFAULT, destination_.c_str(), kJobTitle, 0, nullptr);
      if (job_ <= 0) {
        job_ = 0;
        throw HostError(EIO, PrinterCondition::kFault);
      }
    }
    try {
      send_document();
    } catch (const HostError&) {
      withdraw_if_empty();
      throw;
    }
    submitted();
  }

  // After a refused document: a job the spooler holds without one would wait in its queue for
  // it, whatever ends the program, so it is withdrawn, and the next try starts a new one. A job
  // whose fate the spooler does not tell is kept, to be asked about again.
  void withdraw_if_empty() {
    JobFate fate = JobFate::kUnknown;
    try {
      fate = fate_of(cups_, job_);
    } catch (const HostError&) {
    }
    if (fate == JobFate::kAwaitingDocument) {
      cups_.cupsCancelJob2(CUPS_HTTP_DEFAULT, destination_.c_str(), job_, 0);
      job_ = 0;
    } else if (fate == JobFate::kGone) {
      job_ = 0;
    }
  }

  // Sends the held bytes as the job's one and last document.
  void send_document() {
    const char* name = destination_.c_str();
    http_status_t status = cups_.cupsStartDocument(CUPS_HTTP_DEFAULT, name, job_, kJobTitle,
                                                   CUPS_FORMAT_AUTO, /*last_document=*/1);
    if (status == HTTP_STATUS_CONTINUE) {
      status =
          cups_.cupsWriteRequestData(CUPS_HTTP_DEFAULT, page_.bytes().data(), page_.bytes().size());
    }
    const ipp_status_t finished = cups_.cupsFinishDocument(CUPS_HTTP_DEFAULT, name);
    if (status != HTTP_STATUS_CONTINUE || !succeeded(finished)) {
      throw HostError(EIO, PrinterCondition::kFault);
    }
  }

  void submitted() {
    job_ = 0;
    page_.clear();
  }

  const SpoolerClient& cups_;
  std::string destination_;
  int job_ = 0;  // created for the held page by a try that failed
  PendingPage page_;
};

}  // namespace

std::unique_ptr<PrinterPort> open_spooler(const std::optional<std::string>& queue) {
  const SpoolerClient& cups = spooler_client();
  std::string destination =
      usable_destination(cups, queue && queue->empty() ? std::nullopt : queue);
  if (!takes_jobs(cups, destination)) throw HostError(ENXIO);
  return std::make_unique<SpoolerPrinter>(cups, std::move(destination));
}

}  // namespace scribo
