// A spooler job: created on open, its bytes held, submitted as one document on close.

#include "platform/linux/spooler_printer.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "platform/linux/spooler_client.h"

namespace scribo {
namespace {

constexpr const char* kJobTitle = "SCRIBOMETRIX";

bool succeeded(ipp_status_t status) {
  return status <= IPP_STATUS_OK_CONFLICTING;
}

// The destination and whether it takes jobs now: a stopped queue or one that rejects jobs is
// as unavailable as one that does not exist.
std::string usable_destination(const SpoolerClient& cups, const std::optional<std::string>& queue) {
  cups_dest_t* dest =
      cups.cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue ? queue->c_str() : nullptr, nullptr);
  if (dest == nullptr) throw HostError(ENXIO);
  const char* accepting =
      cups.cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
  const char* state = cups.cupsGetOption("printer-state", dest->num_options, dest->options);
  const bool usable = (accepting == nullptr || std::strcmp(accepting, "false") != 0) &&
                      (state == nullptr || std::atoi(state) != IPP_PSTATE_STOPPED);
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

class SpoolerPrinter : public PrinterPort {
 public:
  SpoolerPrinter(const SpoolerClient& cups, std::string destination, int job)
      : cups_(cups), destination_(std::move(destination)), job_(job) {}
  ~SpoolerPrinter() override {
    // A job never submitted is withdrawn.
    if (job_ > 0 && !done_) cups_.cupsCancelJob2(CUPS_HTTP_DEFAULT, destination_.c_str(), job_, 0);
  }

  void write_byte(std::uint8_t byte) override {
    try {
      data_.push_back(static_cast<char>(byte));
    } catch (const std::bad_alloc&) {
      throw HostError(ENOMEM);
    }
  }

  void close() override {
    if (done_) return;
    if (data_.empty()) {
      // Nothing to print: the job is withdrawn and nothing is lost.
      done_ = true;
      cups_.cupsCancelJob2(CUPS_HTTP_DEFAULT, destination_.c_str(), job_, 0);
      return;
    }
    // The spooler may have dropped the job since it was created (it aborts one left waiting for
    // its document too long, and would still take the document for it and print nothing), or,
    // after a refused submission, may hold its document already.
    const JobFate fate = fate_of(cups_, job_);
    if (fate == JobFate::kSubmitted) {
      done_ = true;
      return;
    }
    // Whether a refused submission's document arrived cannot be told: do not risk printing twice.
    if (fate == JobFate::kUnknown && tried_) throw HostError(EIO, PrinterCondition::kFault);
    if (fate == JobFate::kGone) {
      job_ = cups_.cupsCreateJob(CUPS_HTTP_DEFAULT, destination_.c_str(), kJobTitle, 0, nullptr);
      if (job_ <= 0) throw HostError(EIO, PrinterCondition::kFault);
    }
    tried_ = true;
    submit();
    done_ = true;
  }

  bool holds_job() const override { return !done_; }

 private:
  // Sends the held bytes as the job's one and last document.
  void submit() {
    const char* name = destination_.c_str();
    http_status_t status = cups_.cupsStartDocument(CUPS_HTTP_DEFAULT, name, job_, kJobTitle,
                                                   CUPS_FORMAT_AUTO, /*last_document=*/1);
    if (status == HTTP_STATUS_CONTINUE) {
      status = cups_.cupsWriteRequestData(CUPS_HTTP_DEFAULT, data_.data(), data_.size());
    }
    const ipp_status_t finished = cups_.cupsFinishDocument(CUPS_HTTP_DEFAULT, name);
    if (status != HTTP_STATUS_CONTINUE || !succeeded(finished)) {
      throw HostError(EIO, PrinterCondition::kFault);
    }
  }

  const SpoolerClient& cups_;
  std::string destination_;
  int job_;
  std::string data_;
  bool tried_ = false;  // a submission was made and refused
  bool done_ = false;   // submitted, or withdrawn for want of bytes
};

}  // namespace

std::unique_ptr<PrinterPort> open_spooler(const std::optional<std::string>& queue) {
  const SpoolerClient& cups = spooler_client();
  std::string destination =
      usable_destination(cups, queue && queue->empty() ? std::nullopt : queue);
  const int job = cups.cupsCreateJob(CUPS_HTTP_DEFAULT, destination.c_str(), kJobTitle, 0, nullptr);
  if (job <= 0) throw HostError(ENXIO);
  return std::make_unique<SpoolerPrinter>(cups, std::move(destination), job);
}

}  // namespace scribo
