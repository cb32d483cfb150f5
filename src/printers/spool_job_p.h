#pragma once
// Internal to the toolkit: not part of its API.

#include <memory>
#include <string>

#include "core/geometry.h"
#include "pdf/sink.h"

namespace tp {

struct DeviceMode;

// A document sent to a spooler queue as one PDF job through the spooler's destination interface,
// with the device mode's copies, sides, paper and orientation as the job's options. The job is
// a sink: the document's bytes go straight to the spooler as they are written; Finish hands the
// finished document over, Abandon (or destruction before Finish) cancels the job.
class SpoolJob final : public pdf::Sink {
  public:
    // A job on `queue` titled `title`; null, with `error` saying why, when the spooler refuses.
    // `paper` is the page the job was laid out on, in its orientation.
    static std::unique_ptr<SpoolJob> Start(const std::string& queue, const std::string& title,
                                           const DeviceMode& mode, const PageGeometry& paper,
                                           std::string& error);
    ~SpoolJob() override;

    int Id() const { return id_; }
    // How the job is known: the queue and the spooler's job number ("TestPDF-12").
    std::string Name() const;

    bool Write(std::string_view bytes) override;
    bool Finish() override;
    void Abandon() override;

  private:
    struct Destination;
    SpoolJob(std::unique_ptr<Destination> destination, int id, std::string queue);
    // Keeps the spooler's refusal of `what` as the job's failure; false.
    bool Refused(const std::string& what);

    std::unique_ptr<Destination> destination_;
    int id_ = 0;
    std::string queue_;
    bool open_ = true;
};

}  // namespace tp
