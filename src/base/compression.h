#pragma once
// Raw deflate streams (no zlib or gzip header), as zip entries, server replies, stored settings
// and model packages carry them.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

struct z_stream_s;

namespace qelt {

// Results of inflate_raw; the values are zlib's.
inline constexpr int inflate_ok = 0;
inline constexpr int inflate_data_error = -3;    // empty, truncated or damaged data, or a preset dictionary
inline constexpr int inflate_memory_error = -4;
inline constexpr int inflate_too_long = -5;      // the output would pass max_output
inline constexpr int inflate_stream_end = 1;     // CRawInflater: the stream is complete

// Inflates a whole raw deflate stream into `out` (emptied first). Bytes after the end of the
// stream are ignored. Inflating stops with inflate_too_long as soon as the output would grow past
// max_output, so a small crafted input cannot make it allocate without bound. After a failure
// `out` holds what was inflated before it. Other negative results are zlib's set-up errors.
// A non-zero `expected_output` (a size the container names, never trusted) makes room for that
// much at once, so that a large output is not held twice while it grows.
int inflate_raw(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t length,
                std::size_t max_output = std::numeric_limits<std::size_t>::max(), std::size_t expected_output = 0);

// inflate_raw without an output limit, reduced to whether it worked.
bool inflate_raw_ok(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t length);

// Compresses `data` into one raw deflate stream in `out` (emptied first), with zlib's window of
// 32 KiB, memory level 8, the default strategy and the given level (-1: zlib's default).
// False when zlib fails; `out` is then empty.
bool deflate_buffer(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t length,
                    int level = -1);
// deflate_buffer for large inputs, on the shared worker pool: the input is cut into blocks of
// `deflate_block_size`, each packed with the 32 KiB before it as its dictionary and ending on a
// byte boundary (a sync flush; the last one ends the stream), so the pieces join into one raw
// deflate stream that any inflater reads. Inputs of no more than two blocks go to deflate_buffer.
inline constexpr std::size_t deflate_block_size = 256 * 1024;
bool deflate_buffer_in_blocks(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t length,
                              int level = -1);
// The whole input packed at the highest level (9), as packaged models and server definitions are.
bool deflate_raw_ok(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& data);

// Inflates one raw deflate stream a piece at a time, for streams too large to hold inflated at
// once: the caller hands in input as it reads it and takes the output as it comes.
class CRawInflater {
public:
    CRawInflater();
    ~CRawInflater();
    CRawInflater(const CRawInflater&) = delete;
    CRawInflater& operator=(const CRawInflater&) = delete;

    // Inflates from `input` into `output` and moves the front of each past what was used and
    // made. inflate_ok: the stream goes on (with no input left, nothing more can be made until
    // more comes); inflate_stream_end: the stream is complete; else an inflate_… error, also
    // after an earlier one.
    int inflate_some(std::span<const std::uint8_t>& input, std::span<std::uint8_t>& output);

private:
    std::unique_ptr<z_stream_s> stream_;
    int status_;
};

}  // namespace qelt
