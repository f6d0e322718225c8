#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <grpcpp/security/server_credentials.h>

namespace velorin::server {

// Where the server's files are when the command line names none; found like every
// asset, from the working directory up. The set-up (scripts/make-certs.sh) writes
// the certificate and key; they are never committed.
inline constexpr char kDefaultWorldFile[] = "asset/json/server_world.json";
inline constexpr char kDefaultCertificateFile[] = "asset/tls/server.pem";
inline constexpr char kDefaultKeyFile[] = "asset/tls/server.key";

// The path given, or else the default asset found from the working directory up.
// Throws std::runtime_error "no <what>: <default> not found<hint>" when neither.
std::filesystem::path ResolveServerFile(const std::string& given, const char* default_path,
                                        const std::string& what, const std::string& hint = "");

// TLS credentials from a PEM certificate chain and its private key. Throws
// std::runtime_error naming the file that cannot be read or is empty.
std::shared_ptr<grpc::ServerCredentials> MakeServerCredentials(
    const std::filesystem::path& certificate, const std::filesystem::path& key);

}  // namespace velorin::server
