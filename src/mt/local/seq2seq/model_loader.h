#pragma once
// What to load and where to run it: the model's reader and the device settings of a translator.

#include "mt/local/seq2seq/model_reader.h"

#include <memory>
#include <string_view>
#include <vector>

namespace qelt::seq2seq {

// The runtime computes on the processor only, so "auto" and "cpu" both mean it.
enum class Device { CPU };

// Throws std::invalid_argument for a name other than "auto" or "cpu".
Device str_to_device(std::string_view name);

// The runtime computes in float32 over weights kept in their stored type; the model's own type is
// the only choice.
enum class ComputeType { DEFAULT };

class ModelLoader {
public:
    explicit ModelLoader(std::shared_ptr<ModelReader> reader);

    std::shared_ptr<ModelReader> model_reader;
    Device device = Device::CPU;
    std::vector<int> device_indices = {0};
    ComputeType compute_type = ComputeType::DEFAULT;
    std::size_t num_replicas_per_device = 1;
};

}  // namespace qelt::seq2seq
