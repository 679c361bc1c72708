#pragma once
// A certificate authority made for one test with Debian's openssl command, and a server
// certificate it signed, so HTTPS peers on 127.0.0.1 can be trusted through a CA-file setting.

#include <filesystem>
#include <string_view>

namespace qelt::testing {

struct TEST_CA {
    std::filesystem::path ca_certificate;      // PEM, to trust
    std::filesystem::path server_certificate;  // PEM, for the peer
    std::filesystem::path server_key;          // PEM, for the peer
};

// Makes the CA and a server certificate for `host_name` (a DNS name) in `folder`; throws
// std::runtime_error when openssl fails.
TEST_CA make_test_ca(const std::filesystem::path& folder, std::string_view host_name);

}  // namespace qelt::testing
