/*
 * Settles which files the server uses and turns the PEM pair into gRPC credentials. Both PEM files
 * are read whole before gRPC sees them, so a missing or empty one fails with its own name in the
 * message.
 */
#include "server/server_files.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fmt/core.h>

#include "engine/file.h"

namespace velorin::server {

namespace {

std::string ReadPem(const std::filesystem::path& path, const std::string& what) {
    std::ifstream in(path);
    // On Linux opening a directory can succeed, with only the reads failing, so the stream's state
    // alone would not tell.
    if (!in || std::filesystem::is_directory(path)) {
        throw std::runtime_error(fmt::format("cannot read the TLS {} {}", what, path.string()));
    }
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (text.empty()) {
        throw std::runtime_error(fmt::format("the TLS {} {} is empty", what, path.string()));
    }
    return text;
}

}  // namespace

std::filesystem::path ResolveServerFile(const std::string& given, const char* default_path,
                                        const std::string& what, const std::string& hint) {
    // A given path is returned unchecked; a wrong one shows only when it is opened.
    if (!given.empty()) {
        return given;
    }
    try {
        return vessa::file::FindFile(default_path);
    } catch (const std::runtime_error&) {
        // The hint follows directly, so it must bring its own space or punctuation.
        throw std::runtime_error(fmt::format("no {}: {} not found{}", what, default_path, hint));
    }
}

std::shared_ptr<grpc::ServerCredentials> MakeServerCredentials(
    const std::filesystem::path& certificate, const std::filesystem::path& key) {
    std::string certificate_pem = ReadPem(certificate, "certificate");
    std::string key_pem = ReadPem(key, "private key");
    grpc::SslServerCredentialsOptions options;
    // Key first, then certificate: both are strings, so a swap would still compile.
    options.pem_key_cert_pairs.push_back({std::move(key_pem), std::move(certificate_pem)});
    return grpc::SslServerCredentials(options);
}

}  // namespace velorin::server
