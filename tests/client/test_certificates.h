#pragma once

#include <filesystem>
#include <string>

namespace velorin::test {

// A throwaway certificate authority and a server certificate it signed, valid for
// "localhost" and 127.0.0.1, made with the openssl command in a directory of the
// caller's. Nothing of it outlives the test.
struct TestCertificates {
    std::filesystem::path ca_file;
    std::string ca_pem;
    std::string server_key_pem;
    std::string server_certificate_pem;
};

// Throws std::runtime_error with openssl's output when a step fails.
TestCertificates MakeTestCertificates(const std::filesystem::path& directory,
                                      const std::string& authority_name = "Velorin Test CA");

}  // namespace velorin::test
