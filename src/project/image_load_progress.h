#pragma once
// How a read step follows the load of a memory, dictionary or project file that is held in
// memory: copying the file's bytes makes the first half of the whole, reading the image's fields
// the second, and both end soon after the step asks to stop.

#include "base/task_runner.h"
#include "platform/mapped_file.h"

#include <cstddef>

namespace qelt {

class CImageLoadProgress {
public:
    // Without a step nothing is told and nothing stops.
    explicit CImageLoadProgress(const READ_STEP& step) : step_(step) {}

    // For the copy of the file (empty without a step).
    platform::COPY_STEP copy_step() const;
    // Told while the fields are read, at a position of an image of that size; false once the
    // step asked to stop, and from then on.
    bool reached(std::size_t position, std::size_t size) const;
    // `reached` as a step, for a reader that follows what it read after the copy (empty without
    // a step).
    READ_STEP after_copy_step() const;
    bool stopped() const { return stopped_; }

private:
    const READ_STEP& step_;
    mutable bool stopped_ = false;
};

}  // namespace qelt
