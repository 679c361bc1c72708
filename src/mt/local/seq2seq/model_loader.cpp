/*
 * Turns a device name into the one processor device and takes shared ownership of the reader that
 * a loader is built with.
 */
#include "mt/local/seq2seq/model_loader.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace qelt::seq2seq {

Device str_to_device(std::string_view name) {
    if (name == "auto" || name == "cpu")
        return Device::CPU;
    throw std::invalid_argument("unsupported device: " + std::string(name));
}

ModelLoader::ModelLoader(std::shared_ptr<ModelReader> reader) : model_reader(std::move(reader)) {}

}  // namespace qelt::seq2seq
