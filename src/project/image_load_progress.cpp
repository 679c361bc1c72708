/*
 * Puts copying and reading on one scale of twice the file's size, with a stop flag that both
 * halves share and that is never lowered.
 */
#include "project/image_load_progress.h"

#include <algorithm>

namespace qelt {

platform::COPY_STEP CImageLoadProgress::copy_step() const {
    if (!step_)
        return {};
    // The step keeps this object's address, so the object must outlive it.
    return [this](std::uint64_t copied, std::uint64_t size) {
        stopped_ = stopped_ || !step_(copied, size * 2);
        return !stopped_;
    };
}

READ_STEP CImageLoadProgress::after_copy_step() const {
    if (!step_)
        return {};
    return [this](std::uint64_t done, std::uint64_t total) {
        return reached(static_cast<std::size_t>(done), static_cast<std::size_t>(total));
    };
}

bool CImageLoadProgress::reached(std::size_t position, std::size_t size) const {
    // Position 40 of a 100-byte image is told as 140 of 200.
    if (step_ && !stopped_)
        stopped_ = !step_(std::uint64_t{size} + std::min(position, size), std::uint64_t{size} * 2);
    return !stopped_;
}

}  // namespace qelt
