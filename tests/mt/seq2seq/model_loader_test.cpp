/*
 * Checks that the names "auto" and "cpu" both select the CPU device, and that matching is
 * case-sensitive: "Auto" and "CPU" throw like "cuda" and the empty name.
 */
#include "mt/local/seq2seq/model_loader.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace qelt::seq2seq {
namespace {

TEST(Seq2SeqDevice, AutoAndCpuMeanTheProcessorAndOtherNamesAreRefused) {
    EXPECT_EQ(str_to_device("auto"), Device::CPU);
    EXPECT_EQ(str_to_device("cpu"), Device::CPU);
    for (const std::string name : {"cuda", "Auto", "", "CPU"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(str_to_device(name), std::invalid_argument);
    }
}

}  // namespace
}  // namespace qelt::seq2seq
