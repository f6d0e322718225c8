// The lag proxy between a client and a server that the test plays itself, on
// loopback: what arrives, how late, in what order, how ends and resets pass,
// and how much it holds.
#include "tools/lag_proxy/lag_proxy.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/case_name.h"
#include "tests/support/error_of.h"
#include "tests/tools/lag_proxy/loopback_sockets.h"

namespace velorin::tools {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using test::ConnectTo;
using test::LoopbackListener;
using test::ReadToEnd;
using test::ReadUpTo;
using test::Socket;
using test::WaitFor;
using test::WriteAll;

// Bytes that show any loss, repeat or swap: each 4-byte group differs.
std::string Numbered(std::size_t size, std::uint32_t first = 0) {
    std::string bytes;
    // Whole 4-byte groups are appended until size is reached or passed, and the resize below cuts
    // the surplus. A size of 10 appends three groups, 12 bytes, and drops the last 2.
    for (std::uint32_t n = first; bytes.size() < size; ++n) {
        bytes.append(reinterpret_cast<const char*>(&n), sizeof n);
    }
    bytes.resize(size);
    return bytes;
}

// "same" or where got first differs from want: the whole of either would
// bury the test's output.
std::string Compare(const std::string& got, const std::string& want) {
    if (got == want) {
        return "same";
    }
    // The four-iterator form stops at the end of the shorter string, so a read that was cut short
    // but correct so far differs at its own length: 10 good bytes out of 64 give "differs from
    // byte 10 of 10 (64 wanted)".
    const auto differ = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    return "differs from byte " + std::to_string(differ.first - got.begin()) + " of " +
           std::to_string(got.size()) + " (" + std::to_string(want.size()) + " wanted)";
}

std::string Host(const std::string& host) {
    return host.find(':') == std::string::npos ? host : "[" + host + "]";
}

LagSettings SettingsTo(const LoopbackListener& server, const std::string& host = "127.0.0.1") {
    LagSettings settings;
    // Port 0 lets the system choose a free port, so tests do not collide; they ask proxy.Port()
    // for the number afterwards.
    settings.listen = Host(host) + ":0";
    settings.target = Host(host) + ":" + std::to_string(server.Port());
    return settings;
}

// One address family to run the round trip over. The host is written without brackets, as
// ConnectTo and LoopbackListener take it; Host adds them for the proxy's settings.
struct Family {
    std::string name;
    std::string host;
    friend void PrintTo(const Family& c, std::ostream* os) { *os << c.name; }
};

class LagProxyFamilyTest : public testing::TestWithParam<Family> {};

TEST_P(LagProxyFamilyTest, RoundTripKeepsEveryByteAndTakesBothDelays) {
    LoopbackListener server(GetParam().host);
    LagSettings settings = SettingsTo(server, GetParam().host);
    // The two delays differ and add up to 80 ms. The answer is written only after the whole
    // request has arrived, so the waits follow one another and cannot overlap.
    settings.up.delay_ms = 30;
    settings.down.delay_ms = 50;
    const LagProxy proxy(settings);
    const Socket client = ConnectTo(GetParam().host, proxy.Port());
    const Socket served = server.Accept();
    ASSERT_GE(served.Get(), 0);

    const std::string request = Numbered(256 * 1024);
    // The request holds the numbers 0 to 65535 (256 KiB in 4-byte groups) and the answer starts at
    // 1,000,000, so no group occurs in both and bytes sent back the wrong way would show.
    const std::string answer = Numbered(256 * 1024, 1'000'000);
    const auto sent = Clock::now();
    // One thread plays both ends, so this blocking write has to finish before anything is read at
    // the other end. The socket buffers and the proxy must together have room for the 256 KiB.
    WriteAll(client, request);
    EXPECT_EQ(Compare(ReadUpTo(served, request.size()), request), "same");
    WriteAll(served, answer);
    EXPECT_EQ(Compare(ReadUpTo(client, answer.size()), answer), "same");
    EXPECT_GE(Clock::now() - sent, milliseconds(30 + 50));
}

INSTANTIATE_TEST_SUITE_P(LagProxy, LagProxyFamilyTest,
                         testing::Values(Family{"ipv4", "127.0.0.1"}, Family{"ipv6", "::1"}),
                         test::CaseName());

TEST(LagProxyTest, JitterNeverReordersChunks) {
    LoopbackListener server;
    LagSettings settings = SettingsTo(server);
    // The jitter is four times the delay: chunks sent 1 ms apart would often
    // overtake each other if each went at its own sampled time.
    settings.up = {5, 20};
    settings.down = {5, 20};
    // A fixed seed makes the jitter draws repeatable from run to run.
    settings.seed = 35;
    const LagProxy proxy(settings);
    const Socket client = ConnectTo("127.0.0.1", proxy.Port());
    const Socket served = server.Accept();
    ASSERT_GE(served.Get(), 0);

    constexpr std::uint32_t kChunks = 100;
    constexpr std::size_t kChunkSize = 64;
    // 100 chunks of 64 bytes make 6400 bytes. Each chunk holds 16 numbers found in no other chunk,
    // so two swapped chunks cannot compare as equal.
    const std::string sequence = Numbered(kChunks * kChunkSize);
    const auto send_in_chunks = [&sequence](const Socket& from) {
        for (std::size_t at = 0; at < sequence.size(); at += kChunkSize) {
            WriteAll(from, sequence.substr(at, kChunkSize));
            // TCP keeps no boundaries between writes. The pause gives each chunk the chance to
            // reach the proxy on its own and get its own release time, where back-to-back writes
            // could merge into one.
            std::this_thread::sleep_for(milliseconds(1));
        }
    };
    // Each direction is sent and read in full before the other starts, so a failure points to one
    // direction's schedule.
    send_in_chunks(client);
    EXPECT_EQ(Compare(ReadUpTo(served, sequence.size()), sequence), "same");
    send_in_chunks(served);
    EXPECT_EQ(Compare(ReadUpTo(client, sequence.size()), sequence), "same");
}

TEST(LagProxyTest, ClientEndReachesServerAfterHeldBytesAndServerEndClosesConnection) {
    LoopbackListener server;
    LagSettings settings = SettingsTo(server);
    settings.up.delay_ms = 60;
    const LagProxy proxy(settings);
    Socket client = ConnectTo("127.0.0.1", proxy.Port());
    const Socket served = server.Accept();
    ASSERT_GE(served.Get(), 0);

    // The clock starts before the write, so the time measured below covers the full 60 ms hold
    // even if this thread is slow to get to the shutdown.
    const auto closed = Clock::now();
    WriteAll(client, "last words");
    // SHUT_WR ends only the client's sending side, and its socket can still receive. Closing it
    // would leave nobody to read the farewell below.
    shutdown(client.Get(), SHUT_WR);
    // ReadToEnd returns on the end of the stream and not on the first bytes, so the checks show
    // that the end came after the held bytes and no sooner than the delay.
    const auto end = ReadToEnd(served);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->bytes, "last words");
    EXPECT_EQ(end->how, "end");
    EXPECT_GE(Clock::now() - closed, milliseconds(60));

    // The server's answer and its end still reach the half-closed client.
    WriteAll(served, "farewell");
    shutdown(served.Get(), SHUT_WR);
    const auto answer = ReadToEnd(client);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->bytes, "farewell");
    EXPECT_EQ(answer->how, "end");
    // The client may see the end before the proxy has dropped the connection from its count, so
    // the count is polled instead of read once.
    EXPECT_TRUE(WaitFor([&proxy] { return proxy.Connections() == 0; }));
}

TEST(LagProxyTest, ResetOnOneSideClosesBoth) {
    LoopbackListener server;
    LagSettings settings = SettingsTo(server);
    settings.down.delay_ms = 20;
    const LagProxy proxy(settings);
    const Socket client = ConnectTo("127.0.0.1", proxy.Port());
    Socket served = server.Accept();
    ASSERT_GE(served.Get(), 0);
    // Without this wait, the check for 0 connections at the end could pass simply because the
    // proxy had not counted the connection yet.
    ASSERT_TRUE(WaitFor([&proxy] { return proxy.Connections() == 1; }));

    // The reset starts on the server's side and has to show at the client as a reset; an ordinary
    // close would make ReadToEnd report "end".
    served.Abort();
    const auto end = ReadToEnd(client);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->how, "reset");
    EXPECT_TRUE(WaitFor([&proxy] { return proxy.Connections() == 0; }));
}

TEST(LagProxyTest, HoldsNoMoreThanItsBoundWhenTheServerDoesNotRead) {
    // The server's small receive buffer fills fast; the proxy's sending buffer
    // fills next (at most a few MiB), and the rest must wait in the client.
    LoopbackListener server("127.0.0.1", 16 * 1024);
    LagSettings settings = SettingsTo(server);
    settings.most_held_bytes = 64 * 1024;
    const LagProxy proxy(settings);
    const Socket client = ConnectTo("127.0.0.1", proxy.Port());
    const Socket served = server.Accept();  // and never read
    ASSERT_GE(served.Get(), 0);
    // Non-blocking, so that a full socket makes send return at once. A blocking send would hang
    // here for good, as the server never reads. WriteAll does not suit this socket, since it
    // throws when a send would block.
    fcntl(client.Get(), F_SETFL, fcntl(client.Get(), F_GETFL) | O_NONBLOCK);

    const std::string block(64 * 1024, 'x');
    std::size_t written = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    // Writes what the client's socket takes until the proxy holds its bound,
    // then 8 MiB more or as much as the socket takes within a second.
    const auto write_while = [&](const auto& going_on) {
        // Both calls of this lambda share the one 30 second deadline, so a proxy that never
        // reaches its bound fails the test instead of hanging it.
        while (going_on() && Clock::now() < deadline) {
            // A send may take only part of the block. The next one starts from the block's
            // beginning again, which does no harm because every byte is the same 'x'.
            const ssize_t sent = send(client.Get(), block.data(), block.size(), MSG_NOSIGNAL);
            if (sent > 0) {
                written += static_cast<std::size_t>(sent);
            } else {
                // Waits at most 10 ms for room, then goes back to the loop's condition, which may
                // have changed while the socket stayed full.
                pollfd writable{client.Get(), POLLOUT, 0};
                poll(&writable, 1, 10);
            }
        }
    };
    write_while([&proxy, &settings] { return proxy.HeldBytes() < settings.most_held_bytes; });
    // Exactly the bound is expected: the proxy must fill up to 65536 bytes and not stop short. The
    // count of bytes written tells a stalled client from a proxy that holds too little.
    ASSERT_EQ(proxy.HeldBytes(), settings.most_held_bytes) << written << " bytes written";
    const std::size_t full_at = written;
    const auto more_until = Clock::now() + std::chrono::seconds(1);
    // 8u << 20 is 8388608 bytes, or 128 blocks. This pushes on a proxy that is already full, where
    // one that kept reading would go past its bound.
    write_while([&] { return written < full_at + (8u << 20) && Clock::now() < more_until; });

    // The peak catches an overshoot that came and went between two looks at HeldBytes.
    EXPECT_EQ(proxy.PeakHeldBytes(), settings.most_held_bytes);
    EXPECT_EQ(proxy.HeldBytes(), settings.most_held_bytes);
}

// Settings the proxy must refuse, with the full message. delay_ms goes to the up direction only,
// which is why the negative_delay message names that direction.
struct RefusedCase {
    std::string name;
    std::string listen;
    std::string target;
    double delay_ms;
    std::string message;
    friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
};

class LagProxyRefusesTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(LagProxyRefusesTest, WithItsMessage) {
    LagSettings settings;
    settings.listen = GetParam().listen;
    settings.target = GetParam().target;
    settings.up.delay_ms = GetParam().delay_ms;
    // The exception has to come from the constructor itself; nothing else is called on the proxy.
    EXPECT_EQ(test::ErrorOf<std::invalid_argument>([&settings] { LagProxy proxy(settings); }),
              GetParam().message);
}

constexpr char kOffLoopback[] =
    "\" is not on loopback: the lag proxy only listens on and connects to 127.0.0.0/8 or ::1";

// Each case has one fault, with the other settings acceptable. Port 0 is fine for listening but
// not for a target, and localhost is refused although it usually means loopback, because the host
// must be numeric.
INSTANTIATE_TEST_SUITE_P(
    LagProxy, LagProxyRefusesTest,
    testing::Values(
        RefusedCase{"listen_everywhere", "0.0.0.0:0", "127.0.0.1:9", 0,
                    std::string("listening address \"0.0.0.0:0") + kOffLoopback},
        RefusedCase{"listen_everywhere_ipv6", "[::]:0", "127.0.0.1:9", 0,
                    std::string("listening address \"[::]:0") + kOffLoopback},
        RefusedCase{"target_elsewhere", "127.0.0.1:0", "192.0.2.1:80", 0,
                    std::string("target \"192.0.2.1:80") + kOffLoopback},
        RefusedCase{"target_elsewhere_ipv6", "127.0.0.1:0", "[2001:db8::1]:80", 0,
                    std::string("target \"[2001:db8::1]:80") + kOffLoopback},
        RefusedCase{"target_by_name", "127.0.0.1:0", "localhost:80", 0,
                    "target \"localhost:80\" is not 127.0.0.1:PORT or [::1]:PORT (a numeric "
                    "loopback host)"},
        RefusedCase{"target_port_zero", "127.0.0.1:0", "127.0.0.1:0", 0,
                    "target \"127.0.0.1:0\" needs a port from 1 to 65535"},
        RefusedCase{"negative_delay", "127.0.0.1:0", "127.0.0.1:9", -1,
                    "the up (client to server) delay and jitter must be at least 0 ms"}),
    test::CaseName());

}  // namespace
}  // namespace velorin::tools
