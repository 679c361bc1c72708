#include "resources/resource_archive.h"

// The zip file lies in the program's read-only data, included byte for byte by the assembler.
asm(".section .rodata\n"
    ".balign 16\n"
    ".globl qelt_resource_archive_begin\n"
    ".hidden qelt_resource_archive_begin\n"
    "qelt_resource_archive_begin:\n"
    ".incbin \"" QELT_RESOURCE_ARCHIVE "\"\n"
    ".globl qelt_resource_archive_end\n"
    ".hidden qelt_resource_archive_end\n"
    "qelt_resource_archive_end:\n"
    ".previous\n");

extern "C" const std::uint8_t qelt_resource_archive_begin[];
extern "C" const std::uint8_t qelt_resource_archive_end[];

namespace qelt::resources {

std::span<const std::uint8_t> builtin_archive() {
    return {qelt_resource_archive_begin, qelt_resource_archive_end};
}

}  // namespace qelt::resources
