/*
 * Runs a small HTTP server on its own thread, taking one connection at a time and one request from
 * each. The constructor binds and listens before it starts the thread, and the destructor wakes
 * the thread out of accept and joins it. Handle reads a whole request, records it and answers with
 * the status set for its path. The recorded requests and the statuses are shared between the
 * serving thread and the test, so both sides reach them under the mutex.
 */
#include "tests/server/fleet/stand_in_sidecar.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace velorin::test {

StandInSidecar::StandInSidecar() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays 0 from the zeroed address, so the system picks a free one, and getsockname
    // reads it back into the same address.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 ||
        bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("the stand-in sidecar cannot listen");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

StandInSidecar::~StandInSidecar() {
    // Shutting the listener down makes the blocked accept fail, which ends Serve. The descriptor
    // is closed after the join, so the thread cannot use a number that has been given to something
    // else.
    shutdown(listener_, SHUT_RDWR);
    thread_.join();
    close(listener_);
}

void StandInSidecar::Answer(const std::string& path, int status) {
    std::lock_guard<std::mutex> lock(mutex_);
    statuses_[path] = status;
}

std::vector<std::string> StandInSidecar::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::size_t StandInSidecar::Count(const std::string& method_path) const {
    std::size_t count = 0;
    for (const auto& request : Requests()) {
        // The added space ends the path, so "POST /health" does not count a request such as "POST
        // /healthy {}". Searching backwards from position 0 matches at the start alone.
        if (request.rfind(method_path + " ", 0) == 0) {
            ++count;
        }
    }
    return count;
}

void StandInSidecar::Serve() {
    for (;;) {
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            return;
        }
        Handle(connection);
        close(connection);
    }
}

void StandInSidecar::Handle(int connection) {
    std::string text;
    char buffer[1024];
    std::size_t head_end = std::string::npos;
    std::size_t body_length = 0;
    for (;;) {
        pollfd readable{connection, POLLIN, 0};
        // A client that stays silent for two seconds is dropped without a record or an answer, so
        // it cannot hold up the thread, and with it the destructor's join, for good.
        if (poll(&readable, 1, 2000) <= 0) {
            return;
        }
        const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) {
            return;
        }
        text.append(buffer, static_cast<std::size_t>(n));
        if (head_end == std::string::npos) {
            head_end = text.find("\r\n\r\n");
            if (head_end != std::string::npos) {
                const auto field = text.find("Content-Length: ");
                if (field != std::string::npos && field < head_end) {
                    body_length = std::strtoul(text.c_str() + field + 16, nullptr, 10);
                }
            }
        }
        // The blank line that ends the head takes 4 bytes: with the head ending at 100 and a body
        // of 2, the request is whole at 106 bytes. Without a Content-Length the body counts as
        // empty.
        if (head_end != std::string::npos && text.size() >= head_end + 4 + body_length) {
            break;
        }
    }
    const std::string request_line = text.substr(0, text.find("\r\n"));
    const std::string method = request_line.substr(0, request_line.find(' '));
    // In "POST /health HTTP/1.1" the method is 4 long, so the path starts at 5 and runs to the
    // space at 12.
    const auto path_start = method.size() + 1;
    const std::string path =
        request_line.substr(path_start, request_line.find(' ', path_start) - path_start);
    int status = 200;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Recorded before the answer is sent, so a client that has its answer can rely on the
        // request being in the list.
        requests_.push_back(method + " " + path + " " + text.substr(head_end + 4, body_length));
        const auto found = statuses_.find(path);
        if (found != statuses_.end()) {
            status = found->second;
        }
    }
    const std::string answer = "HTTP/1.1 " + std::to_string(status) +
                               " Stand-in\r\nContent-Type: application/json\r\nContent-Length: "
                               "2\r\nConnection: close\r\n\r\n{}";
    // MSG_NOSIGNAL keeps a client that has already hung up from ending the test program with
    // SIGPIPE.
    send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
}

}  // namespace velorin::test
