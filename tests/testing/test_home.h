#pragma once
// A temporary home folder that the platform's folder override points at while the object lives:
// the profile folder, the config folder (value store, secret key) and the names of shared memory
// and mutexes all move into it, so a test never touches the real home folder or meets another test.

#include <filesystem>

#include "testing/temp_dir.h"

namespace qelt::testing {

class TestHome {
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    const std::filesystem::path& path() const { return folder_.path(); }

private:
    TempDir folder_;
    std::filesystem::path previous_;
};

}  // namespace qelt::testing
