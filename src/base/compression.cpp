#include "base/compression.h"

#include <zlib.h>

#include <algorithm>

#include "base/worker_pool.h"

namespace qelt {

namespace {

constexpr std::size_t output_step = 16 * 1024;
// No deflate stream expands its input more than about 1032 times.
constexpr std::size_t max_inflate_ratio = 1032;
constexpr int raw_window_bits = -15;
constexpr int memory_level = 8;

// zlib counts its input in uInt; longer buffers are handed over in pieces.
void feed_input(z_stream& stream, const std::uint8_t*& next, std::size_t& remaining) {
    if (stream.avail_in != 0 || remaining == 0) return;
    const std::size_t piece = std::min<std::size_t>(remaining, std::numeric_limits<uInt>::max());
    stream.next_in = const_cast<Bytef*>(next);
    stream.avail_in = static_cast<uInt>(piece);
    next += piece;
    remaining -= piece;
}

// Gives the stream room for at most one more step, never more than one byte past `max_output`:
// that byte is how an overlong stream shows itself. Room reserved for the whole output is used
// up before the vector grows, so that the last step does not move the output to a buffer twice
// its size.
void grow_output(z_stream& stream, std::vector<std::uint8_t>& out, std::size_t max_output) {
    const std::size_t used = out.size();
    const std::size_t limit = max_output == std::numeric_limits<std::size_t>::max() ? max_output : max_output + 1;
    std::size_t room = std::min(output_step, limit - used);
    if (out.capacity() > used) room = std::min(room, out.capacity() - used);
    out.resize(used + room);
    stream.next_out = out.data() + used;
    stream.avail_out = static_cast<uInt>(room);
}

int inflate_result(int status) {
    switch (status) {
    case Z_MEM_ERROR:
        return inflate_memory_error;
    default:
        // A stream that stops early (Z_BUF_ERROR), damaged data and a wish for a preset
        // dictionary all mean the data cannot be read.
        return inflate_data_error;
    }
}

}  // namespace

int inflate_raw(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t length,
                std::size_t max_output, std::size_t expected_output) {
    out.clear();
    if (data == nullptr || length == 0) return inflate_data_error;
    // Room for the whole output at once when its size is known (a zip entry's declared size),
    // so that a large part is not held twice while the vector grows; a declared size larger
    // than the data could give reserves no more than the data could give.
    if (expected_output == 0 && max_output != std::numeric_limits<std::size_t>::max()) expected_output = max_output;
    if (expected_output != 0) out.reserve(std::min({expected_output, max_output, length * max_inflate_ratio}) + 1);
    z_stream stream{};
    const int init = inflateInit2(&stream, raw_window_bits);
    if (init != Z_OK) return init;

    const std::uint8_t* next = data;
    std::size_t remaining = length;
    int status = Z_OK;
    for (;;) {
        feed_input(stream, next, remaining);
        if (out.size() > max_output) {
            status = inflate_too_long;
            break;
        }
        grow_output(stream, out, max_output);
        const uInt room = stream.avail_out;
        status = inflate(&stream, Z_NO_FLUSH);
        out.resize(out.size() - stream.avail_out);
        if (status == Z_STREAM_END) break;
        if (status != Z_OK) {
            status = inflate_result(status);
            break;
        }
        const bool progress = stream.avail_out != room;
        if (!progress && stream.avail_in == 0 && remaining == 0) {
            status = inflate_data_error;  // the input ended before the final block
            break;
        }
    }
    inflateEnd(&stream);
    if (status == Z_STREAM_END) return out.size() > max_output ? inflate_too_long : inflate_ok;
    return status;
}

bool inflate_raw_ok(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t length) {
    return inflate_raw(out, data, length) == inflate_ok;
}

bool deflate_raw_ok(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& data) {
    return deflate_buffer(out, data.data(), data.size(), 9);
}

bool deflate_buffer(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t length, int level) {
    out.clear();
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, raw_window_bits, memory_level, Z_DEFAULT_STRATEGY) != Z_OK) {
        return false;
    }
    const std::uint8_t* next = data;
    std::size_t remaining = data == nullptr ? 0 : length;
    int status = Z_OK;
    while (status == Z_OK) {
        feed_input(stream, next, remaining);
        grow_output(stream, out, std::numeric_limits<std::size_t>::max());
        status = deflate(&stream, remaining == 0 ? Z_FINISH : Z_NO_FLUSH);
        out.resize(out.size() - stream.avail_out);
    }
    deflateEnd(&stream);
    if (status != Z_STREAM_END) {
        out.clear();
        return false;
    }
    return true;
}

namespace {

constexpr std::size_t deflate_window = 32 * 1024;

// One block of deflate_buffer_in_blocks: primed with the window before it, flushed to a byte
// boundary, or finished when it is the last.
bool deflate_block(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t start, std::size_t length,
                   bool last, int level) {
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, raw_window_bits, memory_level, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    const std::size_t primed = std::min(start, deflate_window);
    bool ok = primed == 0 || deflateSetDictionary(&stream, data + start - primed, static_cast<uInt>(primed)) == Z_OK;
    // The bound is for a finished stream; a sync flush adds at most an empty stored block.
    out.resize(deflateBound(&stream, static_cast<uLong>(length)) + 16);
    stream.next_in = const_cast<Bytef*>(data + start);
    stream.avail_in = static_cast<uInt>(length);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    if (ok) {
        const int status = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
        ok = last ? status == Z_STREAM_END : status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0;
    }
    out.resize(out.size() - stream.avail_out);
    deflateEnd(&stream);
    return ok;
}

}  // namespace

bool deflate_buffer_in_blocks(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t length,
                              int level) {
    if (data == nullptr || length <= 2 * deflate_block_size) return deflate_buffer(out, data, length, level);
    out.clear();
    const std::size_t count = (length + deflate_block_size - 1) / deflate_block_size;
    std::vector<std::vector<std::uint8_t>> blocks(count);
    std::vector<char> packed(count, 0);
    CWorkerPool& pool = CWorkerPool::shared();
    pool.run_parallel(count, pool.thread_count(), [&](std::size_t i) {
        const std::size_t start = i * deflate_block_size;
        const std::size_t piece = std::min(deflate_block_size, length - start);
        packed[i] = deflate_block(blocks[i], data, start, piece, i + 1 == count, level);
    });
    if (std::find(packed.begin(), packed.end(), 0) != packed.end()) return false;
    std::size_t total = 0;
    for (const auto& block : blocks) total += block.size();
    out.reserve(total);
    for (auto& block : blocks) {
        out.insert(out.end(), block.begin(), block.end());
        std::vector<std::uint8_t>().swap(block);
    }
    return true;
}

CRawInflater::CRawInflater() : stream_(std::make_unique<z_stream>()) {
    status_ = inflateInit2(stream_.get(), raw_window_bits) == Z_OK ? inflate_ok : inflate_memory_error;
}

CRawInflater::~CRawInflater() {
    if (status_ != inflate_memory_error) inflateEnd(stream_.get());
}

int CRawInflater::inflate_some(std::span<const std::uint8_t>& input, std::span<std::uint8_t>& output) {
    if (status_ != inflate_ok || output.empty()) return status_;
    // zlib counts in uInt; longer spans are worked through in pieces by the caller's next calls.
    stream_->next_in = const_cast<Bytef*>(input.data());
    stream_->avail_in = static_cast<uInt>(std::min<std::size_t>(input.size(), std::numeric_limits<uInt>::max()));
    stream_->next_out = output.data();
    stream_->avail_out = static_cast<uInt>(std::min<std::size_t>(output.size(), std::numeric_limits<uInt>::max()));
    const uInt offered_in = stream_->avail_in;
    const uInt offered_out = stream_->avail_out;
    const int status = inflate(stream_.get(), Z_NO_FLUSH);
    input = input.subspan(offered_in - stream_->avail_in);
    output = output.subspan(offered_out - stream_->avail_out);
    if (status == Z_STREAM_END) {
        status_ = inflate_stream_end;
    } else if (status != Z_OK && status != Z_BUF_ERROR) {
        // Z_BUF_ERROR only says that nothing could be done without more input.
        status_ = inflate_result(status);
    }
    return status_;
}

}  // namespace qelt
