/*
 * Builds a throwaway certificate authority and a localhost server certificate signed by it, by
 * running openssl through the shell. The steps depend on each other through files in the given
 * directory: authority first, then the server's key and request, then the signing. The results are
 * read back as PEM text, and the files stay there.
 */
#include "tests/client/test_certificates.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace velorin::test {

namespace {

// The directory comes from TempDir (no characters the shell would interpret);
// quoting keeps it a single word anyway.
std::string Quote(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

void Run(const std::filesystem::path& directory, const std::string& arguments) {
    const auto output = directory / "openssl.log";
    // Each run overwrites the log, so the exception quotes only the command that failed.
    const std::string command =
        "cd " + Quote(directory) + " && openssl " + arguments + " >" + Quote(output) + " 2>&1";
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("openssl " + arguments + " failed: " + ReadFile(output));
    }
}

}  // namespace

TestCertificates MakeTestCertificates(const std::filesystem::path& directory,
                                      const std::string& authority_name) {
    // With -nodes the keys are written unencrypted, so openssl never stops to ask for a
    // passphrase.
    const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    // authority_name lands inside single quotes and a /CN= subject, so it must contain neither a
    // quote nor a slash.
    Run(directory, "req -x509 " + ec +
                       " -keyout ca.key -out ca.pem -days 2 -subj '/CN=" + authority_name + "'");
    Run(directory, "req " + ec + " -keyout server.key -out server.csr -subj /CN=localhost");
    {
        const auto extensions = directory / "server.ext";
        const std::string text =
            "basicConstraints=CA:FALSE\n"
            "keyUsage=digitalSignature,keyEncipherment\n"
            "extendedKeyUsage=serverAuth\n"
            "subjectAltName=DNS:localhost,IP:127.0.0.1\n";
        // The temporary stream closes at the end of this statement, so the text is on file before
        // openssl reads it.
        std::ofstream(extensions) << text;
    }
    Run(directory,
        "x509 -req -in server.csr -CA ca.pem -CAkey ca.key -set_serial 2 -days 2 "
        "-extfile server.ext -out server.pem");
    TestCertificates certificates;
    certificates.ca_file = directory / "ca.pem";
    certificates.ca_pem = ReadFile(certificates.ca_file);
    certificates.server_key_pem = ReadFile(directory / "server.key");
    certificates.server_certificate_pem = ReadFile(directory / "server.pem");
    return certificates;
}

}  // namespace velorin::test
