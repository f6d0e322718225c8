#include "bench/server_attacks/player.h"

#include <algorithm>
#include <stdexcept>

#include <fmt/core.h>
#include <grpcpp/create_channel_posix.h>

#include "tests/server/hostile_client.h"
#include "tests/server/server_test_util.h"

namespace velorin::attacks {

Player::Player(int port, const std::string& name, const std::string& source,
               const std::string& host)
    : name_(name) {
    const int fd = test::ConnectFrom(source, host, port);
    if (fd < 0) {
        throw std::runtime_error("the player cannot connect from " + source);
    }
    // A channel over a socket of our own, so that the player's address is
    // another than the attacker's.
    stub_ = proto::VelorinService::NewStub(
        grpc::CreateCustomInsecureChannelFromFd(host, fd, grpc::ChannelArguments()));
    Play(name);
}

Player::Player(int port, const std::string& name, const Tls& tls) : name_(name) {
    grpc::SslCredentialsOptions roots;
    roots.pem_root_certs = tls.authority_pem;
    grpc::ChannelArguments arguments;
    arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
    stub_ = proto::VelorinService::NewStub(grpc::CreateCustomChannel(
        "localhost:" + std::to_string(port), grpc::SslCredentials(roots), arguments));
    Play(name);
}

std::string Player::PingNow() {
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
    proto::PingRequest request;
    request.set_value(3);
    proto::PingResponse response;
    const auto start = Clock::now();
    const bool answered = stub_->Ping(&context, request, &response).ok();
    return DescribePing(answered ? std::optional<double>(Seconds(Clock::now() - start))
                                 : std::nullopt);
}

void Player::Play(const std::string& name) {
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
    proto::CreateCharacterResponse response;
    const grpc::Status made =
        stub_->CreateCharacter(&context, test::MakeCreateRequest(name), &response);
    if (!made.ok()) {
        throw std::runtime_error("cannot create " + name + ": " + made.error_message());
    }
    reader_ = stub_->Update(&stream_context_, proto::UpdateRequest{});
    StartCounting();
    thread_ = std::thread([this] {
        proto::UpdateResponse snapshot;
        while (reader_->Read(&snapshot)) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                const auto second = static_cast<std::size_t>(
                    std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - counting_since_)
                        .count());
                if (per_second_.size() <= second) {
                    per_second_.resize(second + 1, 0);
                }
                ++per_second_[second];
            }
            for (const auto& character : snapshot.characters()) {
                if (character.name() != name_) {
                    continue;
                }
                // Where the server has it: always plausible.
                proto::ReportInGameRequest report;
                report.set_name(name_);
                *report.mutable_physic() = character.physic();
                report.set_status_enum(proto::STATUS_JUMPING);
                grpc::ClientContext report_context;
                report_context.set_deadline(std::chrono::system_clock::now() +
                                            std::chrono::seconds(3));
                proto::ReportInGameResponse answer;
                stub_->ReportInGame(&report_context, report, &answer);
            }
        }
        const grpc::Status status = reader_->Finish();
        std::lock_guard<std::mutex> lock(mutex_);
        failure_ =
            status.ok() ? "its stream ended" : "its stream failed: " + status.error_message();
    });
}

Player::~Player() {
    stream_context_.TryCancel();
    thread_.join();
}

void Player::StartCounting() {
    std::lock_guard<std::mutex> lock(mutex_);
    counting_since_ = Clock::now();
    per_second_.clear();
}

std::vector<int> Player::SnapshotsPerSecond() {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto whole = static_cast<std::size_t>(
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - counting_since_).count());
    std::vector<int> counts(
        per_second_.begin(),
        per_second_.begin() + static_cast<std::ptrdiff_t>(std::min(whole, per_second_.size())));
    counts.resize(whole, 0);
    return counts;
}

std::string Player::Describe() {
    const std::vector<int> counts = SnapshotsPerSecond();
    std::string failure;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failure = failure_;
    }
    if (counts.empty()) {
        return failure.empty() ? "no whole second" : failure;
    }
    double sum = 0;
    for (const int count : counts) {
        sum += count;
    }
    return fmt::format("{:.0f} snapshots/s (slowest second {}){}",
                       sum / static_cast<double>(counts.size()),
                       *std::min_element(counts.begin(), counts.end()),
                       failure.empty() ? "" : ", then " + failure);
}

}  // namespace velorin::attacks
