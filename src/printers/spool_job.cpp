#include <algorithm>
#include <cmath>
#include <utility>

#include "printers/cups_library_p.h"
#include "printers/device_mode.h"
#include "printers/spool_job_p.h"

namespace tp {

// The queue, what the spooler says of it, and a connection of the job's own: a document given
// up halfway is abandoned by closing it, which the spooler takes as the end of that job.
struct SpoolJob::Destination {
    cups_dest_t* dest = nullptr;
    cups_dinfo_t* info = nullptr;
    http_t* http = nullptr;
    ~Destination() {
        if (http) Cups()->httpClose(http);
        if (info) Cups()->freeDestInfo(info);
        if (dest) Cups()->freeDests(1, dest);
    }
};

namespace {

// The job's options, as the spooler names them, from the device mode.
class JobOptions {
  public:
    JobOptions(const DeviceMode& mode, const PageGeometry& paper) {
        if (mode.copies > 1) Add(CUPS_COPIES, std::to_string(std::min(mode.copies, 9999)));
        switch (mode.duplex) {
            case Duplex::Printer:
                break;  // the queue's own
            case Duplex::Simplex:
                Add(CUPS_SIDES, CUPS_SIDES_ONE_SIDED);
                break;
            case Duplex::LongEdge:
                Add(CUPS_SIDES, CUPS_SIDES_TWO_SIDED_PORTRAIT);
                break;
            case Duplex::ShortEdge:
                Add(CUPS_SIDES, CUPS_SIDES_TWO_SIDED_LANDSCAPE);
                break;
        }
        // The paper only when the mode asks for one: otherwise the queue's own.
        if (mode.paperSize != 0) {
            const double shortSide = std::min(paper.paperWidthMm, paper.paperHeightMm);
            const double longSide = std::max(paper.paperWidthMm, paper.paperHeightMm);
            if (pwg_media_t* media =
                    Cups()->pwgMediaForSize(static_cast<int>(std::lround(shortSide * 100)),
                                            static_cast<int>(std::lround(longSide * 100)))) {
                Add(CUPS_MEDIA, media->pwg);
            }
        }
        Add(CUPS_ORIENTATION, mode.orientation == Orientation::Landscape
                                  ? CUPS_ORIENTATION_LANDSCAPE
                                  : CUPS_ORIENTATION_PORTRAIT);
    }
    ~JobOptions() { Cups()->freeOptions(count_, options_); }
    JobOptions(const JobOptions&) = delete;
    JobOptions& operator=(const JobOptions&) = delete;

    int count() const { return count_; }
    cups_option_t* options() const { return options_; }

  private:
    void Add(const char* name, const std::string& value) {
        count_ = Cups()->addOption(name, value.c_str(), count_, &options_);
    }
    int count_ = 0;
    cups_option_t* options_ = nullptr;
};

std::string SpoolerSays() {
    const char* said = Cups()->lastErrorString();
    return said && *said ? said : "no reason given";
}

}  // namespace

std::unique_ptr<SpoolJob> SpoolJob::Start(const std::string& queue, const std::string& title,
                                          const DeviceMode& mode, const PageGeometry& paper,
                                          std::string& error) {
    const CupsLibrary* cups = Cups();
    if (!cups) {
        error = "The spooler's library (libcups.so.2) cannot be loaded: no queue " + queue + ".";
        return nullptr;
    }
    auto destination = std::make_unique<Destination>();
    destination->dest = cups->getNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), nullptr);
    if (!destination->dest) {
        error = "The spooler has no queue " + queue + " (" + SpoolerSays() + ").";
        return nullptr;
    }
    // The scheduler the queues come from (a socket or a host), on a connection of the job's own.
    constexpr int kConnectMs = 30000;
    destination->http = cups->httpConnect2(cups->server(), cups->ippPort(), nullptr, AF_UNSPEC,
                                           cups->encryption(), 1, kConnectMs, nullptr);
    if (!destination->http) {
        error = "The spooler of queue " + queue + " cannot be reached (" + SpoolerSays() + ").";
        return nullptr;
    }
    http_t* http = destination->http;
    destination->info = cups->copyDestInfo(http, destination->dest);
    const JobOptions options(mode, paper);
    int id = 0;
    if (cups->createDestJob(http, destination->dest, destination->info, &id, title.c_str(),
                            options.count(), options.options()) != IPP_STATUS_OK ||
        id <= 0) {
        error = "The queue " + queue + " refused the job: " + SpoolerSays() + ".";
        return nullptr;
    }
    if (cups->startDestDocument(http, destination->dest, destination->info, id, title.c_str(),
                                CUPS_FORMAT_PDF, 0, nullptr, 1) != HTTP_STATUS_CONTINUE) {
        error = "The queue " + queue + " refused the document: " + SpoolerSays() + ".";
        cups->cancelDestJob(http, destination->dest, id);
        return nullptr;
    }
    return std::unique_ptr<SpoolJob>(new SpoolJob(std::move(destination), id, queue));
}

SpoolJob::SpoolJob(std::unique_ptr<Destination> destination, int id, std::string queue)
    : destination_(std::move(destination)), id_(id), queue_(std::move(queue)) {}

SpoolJob::~SpoolJob() {
    if (open_) Abandon();
}

std::string SpoolJob::Name() const {
    return queue_ + "-" + std::to_string(id_);
}

bool SpoolJob::Refused(const std::string& what) {
    // The spooler's refusal names the job, not a file: the problem says it all.
    Failure failure;
    failure.step = Failure::Step::Write;
    failure.problem = "Job " + Name() + ": " + what + " (" + SpoolerSays() + ")";
    return Fail(std::move(failure));
}

bool SpoolJob::Write(std::string_view bytes) {
    if (!open_ || WhatFailed()) return false;
    if (bytes.empty()) return true;
    if (Cups()->writeRequestData(destination_->http, bytes.data(), bytes.size()) !=
        HTTP_STATUS_CONTINUE) {
        return Refused("the spooler took no more of the document");
    }
    return true;
}

bool SpoolJob::Finish() {
    if (!open_) return !WhatFailed();
    if (WhatFailed()) {
        Abandon();
        return false;
    }
    open_ = false;
    if (Cups()->finishDestDocument(destination_->http, destination_->dest, destination_->info) !=
        IPP_STATUS_OK) {
        return Refused("the spooler did not accept the finished document");
    }
    return true;
}

void SpoolJob::Abandon() {
    if (!open_) return;
    open_ = false;
    // The unfinished request goes with its connection; the job it made is then removed.
    Cups()->httpClose(destination_->http);
    destination_->http = nullptr;
    Cups()->cancelDestJob(CUPS_HTTP_DEFAULT, destination_->dest, id_);
}

}  // namespace tp
