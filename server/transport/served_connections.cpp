#include "server/transport/served_connections.h"

// The kernel's tcp_info, which has the acknowledged byte count the C library's
// does not.
#include <arpa/inet.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <fmt/core.h>

namespace velorin::server {

namespace {

// The peer of a connected socket as gRPC names it, or "" when fd is none.
std::string PeerOf(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return {};
    }
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
        inet_ntop(AF_INET, &v4->sin_addr, text, sizeof(text));
        return fmt::format("ipv4:{}:{}", text, ntohs(v4->sin_port));
    }
    if (address.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
        inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof(text));
        return fmt::format("ipv6:[{}]:{}", text, ntohs(v6->sin6_port));
    }
    return {};
}

}  // namespace

ServedConnections::ServedConnections(Clock::duration stall_grace) : stall_grace_(stall_grace) {}

void ServedConnections::Watch(int fd) {
    std::string peer = PeerOf(fd);
    if (peer.empty()) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (const auto old = by_fd_.find(fd); old != by_fd_.end()) {
        Forget(old);
    }
    by_peer_[peer] = fd;
    by_fd_[fd] = Connection{std::move(peer), 0, Clock::now()};
}

void ServedConnections::Forget(std::map<int, Connection>::iterator it) {
    const auto peer = by_peer_.find(it->second.peer);
    if (peer != by_peer_.end() && peer->second == it->first) {
        by_peer_.erase(peer);
    }
    by_fd_.erase(it);
}

bool ServedConnections::Close(const std::string& peer) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = by_peer_.find(peer);
    if (found == by_peer_.end()) {
        return false;
    }
    const int fd = found->second;
    const bool same = PeerOf(fd) == peer;
    if (same) {
        shutdown(fd, SHUT_RDWR);
    }
    Forget(by_fd_.find(fd));
    return same;
}

void ServedConnections::CloseStalled(Clock::time_point now,
                                     const std::function<void(const std::string&)>& said) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = by_fd_.begin(); it != by_fd_.end();) {
        const int fd = it->first;
        Connection& connection = it->second;
        tcp_info info{};
        socklen_t length = sizeof(info);
        if (PeerOf(fd) != connection.peer ||
            getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) {
            const auto gone = it++;
            Forget(gone);  // closed, or no longer that connection
            continue;
        }
        const bool waiting = info.tcpi_notsent_bytes > 0 || info.tcpi_unacked > 0;
        if (!waiting || info.tcpi_snd_wnd > 0 || info.tcpi_bytes_acked != connection.acked) {
            connection.acked = info.tcpi_bytes_acked;
            connection.progress = now;
            ++it;
            continue;
        }
        if (now - connection.progress < stall_grace_) {
            ++it;
            continue;
        }
        shutdown(fd, SHUT_RDWR);
        said(connection.peer);
        const auto gone = it++;
        Forget(gone);
    }
}

}  // namespace velorin::server
