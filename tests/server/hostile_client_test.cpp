// The velorin-server program against one hostile client each: started as a child
// process under ulimit on a loopback port, attacked for a few seconds, and then
// asked whether the next player still gets in.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/file.h"
#include "tests/client/test_log.h"
#include "tests/server/child_process.h"
#include "tests/server/hostile_client.h"
#include "tests/server/server_test_util.h"
#include "tests/support/temp_dir.h"

namespace velorin::server {
namespace {

using Clock = std::chrono::steady_clock;
using test::ChildProcess;
using test::WaitUntil;

constexpr std::uint64_t kMiB = 1024 * 1024;

// AddressSanitizer and ThreadSanitizer reserve terabytes of address space for
// their shadow memory, so a sanitized server is held to the resident-memory
// bounds alone.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr char kAddressSpaceLimit[] = "-v unlimited";
#else
constexpr char kAddressSpaceLimit[] = "-v 4000000";
#endif
// What the server holds once a flood is over. ThreadSanitizer's shadow of the
// memory the flood touched stays resident too.
#if defined(__SANITIZE_THREAD__)
constexpr std::uint64_t kSettledResident = 256 * kMiB;
#else
constexpr std::uint64_t kSettledResident = 128 * kMiB;
#endif

class HostileClientTest : public testing::Test {
  protected:
    // The server with the game's world under bash's `ulimit limits`, its output
    // to output; returns its port (0 when it did not say).
    int Start(const std::string& limits, const std::filesystem::path& output,
              const std::function<int()>& find_port = {}) {
        const std::string world =
            std::filesystem::absolute(vessa::file::FindFile("asset/json/server_world.json"));
        server_ = std::make_unique<ChildProcess>(
            test::UnderUlimit(limits, {VELORIN_SERVER_PATH, "--insecure", "--address",
                                       "127.0.0.1:0", "--world", world}),
            work_.Path(), output);
        port_ = find_port ? find_port() : test::ListeningPort(*server_);
        return port_;
    }
    std::filesystem::path OutputFile() const { return work_.Path() / "server.txt"; }

    bool PingAnswered(std::chrono::milliseconds limit) const {
        return test::PingFromNewConnection(port_, limit).has_value();
    }
    std::uint64_t Resident() const { return test::ResidentBytes(server_->Pid()).value_or(0); }

    test::TempDir work_{"velorin-hostile"};
    std::unique_ptr<ChildProcess> server_;
    int port_ = 0;
};

TEST_F(HostileClientTest, ClientThatNeverReadsCannotExhaustMemory) {
    // Under an address-space limit the flood once ended in std::bad_alloc.
    ASSERT_NE(Start(kAddressSpaceLimit, OutputFile()), 0) << server_->Output();
    proto::PingRequest ping;
    ping.set_value(1);
    std::uint64_t peak = 0;
    {
        test::RawGrpcConnection flood(port_);
        const auto end = Clock::now() + std::chrono::seconds(8);
        while (Clock::now() < end && !flood.Closed()) {
            flood.Flood("/proto.VelorinService/Ping", ping.SerializeAsString(),
                        std::chrono::milliseconds(100));
            peak = std::max(peak, Resident());
        }
        EXPECT_TRUE(PingAnswered(std::chrono::seconds(5)));
        peak = std::max(peak, Resident());
    }
    EXPECT_LT(peak, 512 * kMiB);
    // Once the client has gone, the memory comes back.
    EXPECT_TRUE(WaitUntil([&] { return Resident() < kSettledResident; }, std::chrono::seconds(20)))
        << Resident() / kMiB << " MiB";
    EXPECT_FALSE(server_->WaitForExit(std::chrono::milliseconds(0)).has_value())
        << server_->Output();
}

TEST_F(HostileClientTest, NewClientConnectsAfterABurstBeyondTheDescriptorLimit) {
    ASSERT_NE(Start("-n 1024", OutputFile()), 0) << server_->Output();
    {
        test::IdleConnections idle(port_, 1100);
        EXPECT_EQ(idle.Count(), 1100);
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    EXPECT_TRUE(PingAnswered(std::chrono::seconds(10))) << server_->Output();
}

TEST_F(HostileClientTest, OutputNobodyReadsHoldsNothingUp) {
    const auto fifo = work_.Path() / "output.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int pipe = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(pipe, 0);
    ASSERT_NE(Start("-n 1024", fifo, [&] { return test::ListeningPortFromPipe(pipe); }), 0);
    // From here on nobody reads: the pipe fills with the lines about bad requests
    // (names that are not UTF-8).
    fcntl(pipe, F_SETPIPE_SZ, 4096);
    test::RawGrpcConnection bad(port_);
    const std::string not_utf8("\x0a\x02\xff\xfe", 4);
    std::uint64_t sent = 0;
    for (int i = 0; i < 100 && sent < 1000 && !bad.Closed(); ++i) {
        sent += bad.Flood("/proto.VelorinService/CreateCharacter", not_utf8,
                          std::chrono::milliseconds(20));
    }
    EXPECT_GE(sent, 1000u);
    EXPECT_TRUE(PingAnswered(std::chrono::seconds(3)));
    server_->Signal(SIGTERM);
    EXPECT_EQ(server_->WaitForExit(std::chrono::seconds(15)), 0);
    close(pipe);
}

}  // namespace
}  // namespace velorin::server
