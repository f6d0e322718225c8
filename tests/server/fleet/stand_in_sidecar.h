#pragma once

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velorin::test {

// A stand-in for the fleet manager's SDK sidecar: an HTTP server on a loopback
// port that records each request as "METHOD PATH BODY" and answers each path
// with the status the test set (200 when none).
class StandInSidecar {
  public:
    StandInSidecar();
    ~StandInSidecar();
    StandInSidecar(const StandInSidecar&) = delete;
    StandInSidecar& operator=(const StandInSidecar&) = delete;

    int Port() const { return port_; }
    void Answer(const std::string& path, int status);
    std::vector<std::string> Requests() const;
    // The requests whose method and path are method_path ("POST /health").
    std::size_t Count(const std::string& method_path) const;

  private:
    void Serve();
    void Handle(int connection);

    int listener_ = -1;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, int> statuses_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

}  // namespace velorin::test
