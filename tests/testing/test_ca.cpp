/*
 * Drives the openssl command through the shell to make a short-lived CA and a server certificate
 * signed by it, with all files left in the given folder.
 */
#include "testing/test_ca.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace qelt::testing {

namespace {

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// Output is discarded, so the command in the exception is the only trace of a failure.
void run(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + command);
}

}  // namespace

TEST_CA make_test_ca(const std::filesystem::path& folder, std::string_view host_name) {
    TEST_CA ca{folder / "ca.pem", folder / "server.pem", folder / "server.key"};
    const auto ca_key = folder / "ca.key";
    const auto request = folder / "server.csr";
    const auto extensions = folder / "server.ext";
    // The -nodes option leaves keys unencrypted, so openssl never stops to ask for a passphrase.
    const std::string curve = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    run("openssl req -x509" + curve + " -keyout " + quoted(ca_key) + " -out " + quoted(ca.ca_certificate) +
        " -days 2 -subj '/CN=QELT Test CA'");
    run("openssl req" + curve + " -keyout " + quoted(ca.server_key) + " -out " + quoted(request) + " -subj '/CN=" +
        std::string(host_name) + "'");
    // The temporary stream closes at the end of this statement, so the file is complete before
    // openssl reads it.
    std::ofstream(extensions) << "subjectAltName=DNS:" << host_name << "\n";
    run("openssl x509 -req -in " + quoted(request) + " -CA " + quoted(ca.ca_certificate) + " -CAkey " + quoted(ca_key) +
        " -CAcreateserial -days 2 -extfile " + quoted(extensions) + " -out " + quoted(ca.server_certificate));
    return ca;
}

}  // namespace qelt::testing
