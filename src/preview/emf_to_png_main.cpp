// The converter program of the preview pages: an Enhanced Metafile on standard input, its PNG on
// standard output, the conversion's error as the exit code. Its limits keep a damaged file from
// taking more than a picture's worth of memory and time.

#include "preview/emf_drawing.h"
#include "preview/image_conversion.h"

#include <cstdio>
#include <iterator>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr rlim_t kAddressSpaceBytes = rlim_t{2} << 30;
constexpr rlim_t kProcessorSeconds = 20;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kReservesShadowMemory = true;
#elif defined(__has_feature)
constexpr bool kReservesShadowMemory = __has_feature(address_sanitizer);
#else
constexpr bool kReservesShadowMemory = false;
#endif

void limit_resources() {
    const rlimit processor{kProcessorSeconds, kProcessorSeconds};
    ::setrlimit(RLIMIT_CPU, &processor);
    // AddressSanitizer reserves terabytes of address space at start; its builds (the fuzzing ones)
    // limit only time.
    if (kReservesShadowMemory) return;
    const rlimit memory{kAddressSpaceBytes, kAddressSpaceBytes};
    ::setrlimit(RLIMIT_AS, &memory);
}

bool read_input(std::vector<std::uint8_t>& bytes) {
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got == 0) return true;
        if (got < 0) return false;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
}

bool write_output(const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (written <= 0) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

int exit_code_of(std::string_view error) {
    for (std::size_t i = 0; i < std::size(qelt::kConversionErrors); ++i)
        if (qelt::kConversionErrors[i] == error) return static_cast<int>(i) + 1;
    return 1;
}

}  // namespace

int main() {
    limit_resources();
    std::vector<std::uint8_t> picture;
    if (!read_input(picture)) return exit_code_of(qelt::kErrorCreateStream);
    const std::string error = qelt::draw_emf_as_png(picture);
    if (!error.empty()) return exit_code_of(error);
    return write_output(picture) ? 0 : exit_code_of(qelt::kErrorSaveStream);
}
