#pragma once
// A small tmpfs mounted for one test, so a full disk is real; only root may mount it.

#include <sys/mount.h>

#include <filesystem>
#include <string>

namespace qelt::testing {

class CSmallTmpfs {
public:
    CSmallTmpfs(const std::filesystem::path& point, int kilobytes) : point_(point) {
        std::filesystem::create_directories(point_);
        const std::string options = "size=" + std::to_string(kilobytes) + "k";
        mounted_ = ::mount("tmpfs", point_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~CSmallTmpfs() {
        if (mounted_) ::umount(point_.c_str());
    }
    CSmallTmpfs(const CSmallTmpfs&) = delete;
    CSmallTmpfs& operator=(const CSmallTmpfs&) = delete;

    bool mounted() const { return mounted_; }
    std::filesystem::path operator/(std::string_view name) const { return point_ / name; }

private:
    std::filesystem::path point_;
    bool mounted_ = false;
};

}  // namespace qelt::testing
