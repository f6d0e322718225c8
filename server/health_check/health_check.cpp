/*
 * Turns command-line arguments into options and asks a server's gRPC health service once, giving
 * an exit code and a line to print. Parsing rejects bad values and contradictory options with
 * std::invalid_argument, before a channel exists. CheckHealth then picks the channel's
 * credentials, which may read a roots file and throw, and makes one blocking call with a deadline.
 * A failed call and a status other than SERVING both become exit code 1; only the printed line
 * tells them apart.
 */
#include "server/health_check/health_check.h"

#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/security/tls_certificate_verifier.h>
#include <grpcpp/security/tls_credentials_options.h>

#include "server/command_line.h"
#include "server/transport/health.grpc.pb.h"

namespace velorin::server {

namespace {

using grpc::health::v1::HealthCheckResponse;

// The names stand in the numeric order of grpc::StatusCode, as the code is the index: 5 gives
// NOT_FOUND. A value past the table, such as 17, becomes "code 17"; a negative one wraps to a huge
// index and takes the same way out.
std::string CodeName(grpc::StatusCode code) {
    static constexpr std::array<const char*, 17> kNames = {"OK",
                                                           "CANCELLED",
                                                           "UNKNOWN",
                                                           "INVALID_ARGUMENT",
                                                           "DEADLINE_EXCEEDED",
                                                           "NOT_FOUND",
                                                           "ALREADY_EXISTS",
                                                           "PERMISSION_DENIED",
                                                           "RESOURCE_EXHAUSTED",
                                                           "FAILED_PRECONDITION",
                                                           "ABORTED",
                                                           "OUT_OF_RANGE",
                                                           "UNIMPLEMENTED",
                                                           "INTERNAL",
                                                           "UNAVAILABLE",
                                                           "DATA_LOSS",
                                                           "UNAUTHENTICATED"};
    const auto index = static_cast<std::size_t>(code);
    return index < kNames.size() ? kNames[index] : "code " + std::to_string(index);
}

std::string ReadRoots(const std::string& path) {
    std::ifstream in(path);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof()) {
        text.clear();
    }
    // An empty file is refused like one that does not open: gRPC takes empty pem_root_certs to
    // mean its default roots, so the server would be checked against others than the user named.
    if (text.empty()) {
        throw std::runtime_error("cannot read the roots " + path);
    }
    return text;
}

// Insecure is tested first, so it would win over roots; ParseHealthCheckOptions refuses the two
// together.
std::shared_ptr<grpc::ChannelCredentials> Credentials(const HealthCheckOptions& options) {
    if (options.insecure) {
        return grpc::InsecureChannelCredentials();
    }
    if (!options.roots_file.empty()) {
        grpc::SslCredentialsOptions ssl;
        ssl.pem_root_certs = ReadRoots(options.roots_file);
        return grpc::SslCredentials(ssl);
    }
    // TLS without a check of the server needs all three settings: no chain check, no host name
    // check per call, and a verifier that accepts everything in place of the default one, which
    // compares the host name.
    grpc::experimental::TlsChannelCredentialsOptions tls;
    tls.set_verify_server_certs(false);
    tls.set_check_call_host(false);
    tls.set_certificate_verifier(std::make_shared<grpc::experimental::NoOpCertificateVerifier>());
    return grpc::experimental::TlsCredentials(tls);
}

}  // namespace

HealthCheckOptions ParseHealthCheckOptions(const std::vector<std::string>& arguments) {
    HealthCheckOptions options;
    CommandLine line(arguments);
    while (line.Next()) {
        const std::string& option = line.Option();
        if (option == "--address") {
            options.address = line.Value();
        } else if (option == "--service") {
            options.service = line.Value();
        } else if (option == "--insecure") {
            options.insecure = true;
        } else if (option == "--roots") {
            options.roots_file = line.Value();
        } else if (option == "--timeout-ms") {
            const std::string& value = line.Value();
            const std::optional<double> number = ParseNumber(value);
            // ParseNumber yields a double, so fractions such as 2.5 are turned away by the floor
            // test, and NaN too, since it equals nothing. The range test comes before the cast,
            // which therefore gets a whole number from 1 to 60000.
            if (!number || *number != std::floor(*number) || *number < 1 || *number > 60000) {
                throw std::invalid_argument("--timeout-ms needs 1 to 60000, not " + value);
            }
            const auto milliseconds = static_cast<long>(*number);
            options.timeout = std::chrono::milliseconds(milliseconds);
        } else if (option == "--help" || option == "-h") {
            options.help = true;
        } else {
            line.Unknown();
        }
    }
    // The default address is not empty, so this can only come from an --address given as empty.
    // The check also runs with --help.
    if (options.address.empty()) {
        throw std::invalid_argument("--address needs a value");
    }
    if (options.insecure && !options.roots_file.empty()) {
        throw std::invalid_argument("--insecure and --roots do not go together");
    }
    return options;
}

std::string HealthCheckUsage() {
    // The defaults in this text repeat those of HealthCheckOptions and must change with them.
    return "usage: velorin-health-check [--address HOST:PORT] [--service NAME] [--insecure]\n"
           "                            [--roots FILE.pem] [--timeout-ms MS]\n"
           "  --address      the server (default 127.0.0.1:50051)\n"
           "  --service      the service asked about (default: the whole server)\n"
           "  --insecure     without TLS\n"
           "  --roots        check the server's certificate against these roots\n"
           "                 (without, TLS does not check who the server is)\n"
           "  --timeout-ms   how long to wait for the answer (default 3000)\n"
           "Exits with 0 when the server serves, 1 when not or when it does not answer.\n";
}

HealthCheckResult CheckHealth(const HealthCheckOptions& options) {
    // The channel connects lazily: an unreachable server shows up as a failed Check, not here.
    auto channel = grpc::CreateChannel(options.address, Credentials(options));
    auto stub = grpc::health::v1::Health::NewStub(channel);
    grpc::ClientContext context;
    // The deadline is a point in time that covers connecting as well as the answer.
    context.set_deadline(std::chrono::system_clock::now() + options.timeout);
    grpc::health::v1::HealthCheckRequest request;
    request.set_service(options.service);
    HealthCheckResponse response;
    const grpc::Status status = stub->Check(&context, request, &response);
    if (!status.ok()) {
        return {1, options.address + ": no answer: " + CodeName(status.error_code()) + ": " +
                       status.error_message()};
    }
    const bool serving = response.status() == HealthCheckResponse::SERVING;
    return {serving ? 0 : 1,
            options.address + ": " + HealthCheckResponse::ServingStatus_Name(response.status())};
}

}  // namespace velorin::server
