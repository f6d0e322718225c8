#pragma once

#include <chrono>
#include <string>

namespace velorin::server {

// What one request to the fleet manager's SDK sidecar came to: the HTTP status
// of its answer, or 0 and why there was none.
struct SdkAnswer {
    int status = 0;
    std::string error;
    bool Ok() const { return status >= 200 && status < 300; }
    // "HTTP <status>" or the error.
    std::string Describe() const;
};

// Sends one HTTP/1.1 request with a JSON body to the sidecar on the loopback
// port and reads its status line; each step waits at most timeout. Never
// throws.
SdkAnswer SendToSdk(int port, const std::string& method, const std::string& path,
                    const std::string& json, std::chrono::milliseconds timeout);

}  // namespace velorin::server
