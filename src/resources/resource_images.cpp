/*
 * Embeds four PNG files in the binary and hands each out as a byte span without copying. The macro
 * puts a pair of labels around a file's bytes and declares them with C linkage, so that the C++
 * names match the assembler's. Each accessor spans begin to end, which yields the size.
 */
#include "resources/resource_images.h"

// The PNG files lie in the program's read-only data, included byte for byte by the assembler.
#define QELT_EMBED(name, file)                  \
    asm(".section .rodata\n"                    \
        ".globl " #name "_begin\n"              \
        ".hidden " #name "_begin\n" #name       \
        "_begin:\n"                             \
        ".incbin \"" file "\"\n"                \
        ".globl " #name "_end\n"                \
        ".hidden " #name "_end\n" #name         \
        "_end:\n"                               \
        ".previous\n");                         \
    extern "C" const std::uint8_t name##_begin[]; \
    extern "C" const std::uint8_t name##_end[];

// The first argument becomes the symbol prefix and must be unique in the program; the folder macro
// must be a string literal to join the file name.
QELT_EMBED(qelt_project_tree_png, QELT_RESOURCE_FOLDER "/project_tree.png")
QELT_EMBED(qelt_align_editor_png, QELT_RESOURCE_FOLDER "/align_editor.png")
QELT_EMBED(qelt_engine_toolbar_png, QELT_RESOURCE_FOLDER "/engine_toolbar.png")
QELT_EMBED(qelt_review_toolbar_png, QELT_RESOURCE_FOLDER "/review_toolbar.png")

namespace qelt::resources {

std::span<const std::uint8_t> project_tree_png() {
    return {qelt_project_tree_png_begin, qelt_project_tree_png_end};
}

std::span<const std::uint8_t> align_editor_png() {
    return {qelt_align_editor_png_begin, qelt_align_editor_png_end};
}

std::span<const std::uint8_t> engine_toolbar_png() {
    return {qelt_engine_toolbar_png_begin, qelt_engine_toolbar_png_end};
}

std::span<const std::uint8_t> review_toolbar_png() {
    return {qelt_review_toolbar_png_begin, qelt_review_toolbar_png_end};
}

}  // namespace qelt::resources
