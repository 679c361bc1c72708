/*
 * Swaps the folder override on construction and restores the previous one before the temporary
 * folder is deleted.
 */
#include "testing/test_home.h"

#include "platform/folders.h"

namespace qelt::testing {

TestHome::TestHome() : previous_(platform::folder_override()) {
    platform::set_folder_override(folder_.path());
}

TestHome::~TestHome() { platform::set_folder_override(previous_); }

}  // namespace qelt::testing
