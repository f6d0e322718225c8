/*
 * Starts the server as a child process and drives it with clients that behave like players. A
 * Runner creates its character over either the unary calls with an update stream or the single
 * two-way play stream, and a background thread stores what the server sends. Callers read copies
 * of that state under mutex_, while writes to the play stream are serialised by write_mutex_. Run
 * ties this together: it walks a Runner's character over the ground and measures the speed from
 * the server's own positions.
 */
#include "bench/server_attacks/attack.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

#include <fmt/core.h>

#include "engine/file.h"
#include "rules/vector_math.h"
#include "tests/client/test_certificates.h"
#include "tests/server/hostile_client.h"
#include "tests/server/server_test_util.h"

namespace velorin::attacks {

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double MiB(std::uint64_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

std::unique_ptr<proto::VelorinService::Stub> NewStub(int port) {
    grpc::ChannelArguments arguments;
    // Channels to the same address otherwise share connections through gRPC's global pool; with a
    // local pool each stub gets a connection of its own.
    arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
    return proto::VelorinService::NewStub(grpc::CreateCustomChannel(
        "127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials(), arguments));
}

// Connecting the socket first is what lets the caller choose the source address and port. On
// failure the result is null and *fd is left untouched; on success *fd is the very descriptor the
// channel uses, not a duplicate.
std::unique_ptr<proto::VelorinService::Stub> StubFrom(const std::string& source, int port,
                                                      int source_port, int* fd) {
    const int socket = test::ConnectFrom(source, "127.0.0.1", port, source_port);
    if (socket < 0) {
        return nullptr;
    }
    if (fd != nullptr) {
        *fd = socket;
    }
    return proto::VelorinService::NewStub(
        grpc::CreateCustomInsecureChannelFromFd("127.0.0.1", socket, grpc::ChannelArguments()));
}

std::string DescribePing(const std::optional<double>& seconds) {
    return seconds ? fmt::format("answered in {:.0f} ms", *seconds * 1000) : "not answered";
}

namespace {

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

// The server is given port 0, so the system picks a free port, which must be found out afterwards,
// by find_port if there is one. A result of 0 from either way counts as a failed start.
int Attack::StartServer(const std::string& limits, const std::filesystem::path& output,
                        const std::function<int()>& find_port) {
    std::vector<std::string> command = {
        options_.server, "--insecure",
        "--address",     "127.0.0.1:0",
        "--world",       std::filesystem::absolute(vessa::file::FindFile(options_.world))};
    if (!limits.empty()) {
        command = test::UnderUlimit(limits, command);
    }
    // The new child is started before the assignment destroys one held earlier, so the two can
    // briefly run side by side.
    server_ = std::make_unique<test::ChildProcess>(command, work_.Path(), output);
    port_ = find_port ? find_port() : test::ListeningPort(*server_);
    if (port_ == 0) {
        throw std::runtime_error("the server did not start");
    }
    return port_;
}

int Attack::StartServerOn(const std::string& host, bool tls, const std::string& limits,
                          const std::filesystem::path& output) {
    std::vector<std::string> command = {
        options_.server, "--address", host + ":0", "--world",
        std::filesystem::absolute(vessa::file::FindFile(options_.world))};
    if (tls) {
        const test::TestCertificates certificates = test::MakeTestCertificates(work_.Path());
        // Kept so that clients can verify the server's certificate, which is written out below
        // with its key for the child to load.
        authority_pem_ = certificates.ca_pem;
        WriteFile(work_.Path() / "server.pem", certificates.server_certificate_pem);
        WriteFile(work_.Path() / "server.key", certificates.server_key_pem);
        command.insert(command.end(), {"--certificate", (work_.Path() / "server.pem").string(),
                                       "--key", (work_.Path() / "server.key").string()});
    } else {
        command.push_back("--insecure");
    }
    if (!limits.empty()) {
        command = test::UnderUlimit(limits, command);
    }
    server_ = std::make_unique<test::ChildProcess>(command, work_.Path(), output);
    port_ = test::ListeningPort(*server_, host);
    if (port_ == 0) {
        throw std::runtime_error("the server did not start: " + server_->Output());
    }
    return port_;
}

Runner::Runner(int port, const std::string& name, const std::string& protocol)
    : play_(protocol == "play"), name_(name) {
    grpc::ChannelArguments arguments;
    arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
    channel_ = grpc::CreateCustomChannel("127.0.0.1:" + std::to_string(port),
                                         grpc::InsecureChannelCredentials(), arguments);
    stub_ = proto::VelorinService::NewStub(channel_);
    if (play_) {
        // The reader has to run before Create, which waits for an answer that only ReadFrames can
        // deliver.
        play_stub_ = proto::VelorinPlay::NewStub(channel_);
        play_stream_ = play_stub_->Play(&stream_context_);
        thread_ = std::thread([this] { ReadFrames(); });
    }
    if (const grpc::Status status = Create(name); !status.ok()) {
        // The destructor does not run when a constructor throws, and destroying a joinable thread
        // ends the program, so the reader is stopped and joined here.
        stream_context_.TryCancel();
        if (thread_.joinable()) thread_.join();
        throw std::runtime_error("cannot create " + name + ": " + status.error_message());
    }
    if (!play_) {
        reader_ = stub_->Update(&stream_context_, proto::UpdateRequest{});
        thread_ = std::thread([this] { ReadUpdates(); });
    }
}

Runner::~Runner() {
    // Cancelling makes the reader's blocking Read return false; without it the join could wait for
    // as long as the server keeps the stream open.
    stream_context_.TryCancel();
    if (thread_.joinable()) thread_.join();
}

grpc::Status Runner::Create(const std::string& name) {
    if (!play_) {
        grpc::ClientContext context;
        proto::CreateCharacterResponse response;
        return stub_->CreateCharacter(&context, test::MakeCreateRequest(name), &response);
    }
    proto::PlayUp up;
    *up.mutable_create() = test::MakeCreateRequest(name);
    // Held from the reset until the wait releases it, so the reader cannot store an answer that is
    // then wiped or missed. The lock order is mutex_, then write_mutex_.
    std::unique_lock<std::mutex> lock(mutex_);
    last_created_.reset();
    {
        std::lock_guard<std::mutex> write(write_mutex_);
        if (!play_stream_->Write(up)) {
            return {grpc::StatusCode::UNAVAILABLE, "the play stream is closed"};
        }
    }
    // Matching the name skips a late answer to an earlier request that had already timed out.
    if (!created_.wait_for(lock, std::chrono::seconds(10),
                           [&] { return last_created_ && last_created_->name() == name; })) {
        return {grpc::StatusCode::DEADLINE_EXCEEDED, "no answer to the request for " + name};
    }
    return {static_cast<grpc::StatusCode>(last_created_->code()), last_created_->message()};
}

// name_ does not change, so ServerCopy and Run go on following the first character.
grpc::Status Runner::CreateAnother(const std::string& name) {
    return Create(name);
}

void Runner::Take(const proto::UpdateResponse& world) {
    std::lock_guard<std::mutex> lock(mutex_);
    world_ = world;
    // If a snapshot lacks the own character, server_copy_ keeps its last known state, whereas Seen
    // looks only at the latest snapshot.
    for (const auto& character : world.characters()) {
        if (character.name() == name_) {
            server_copy_ = character;
        }
    }
}

void Runner::ReadUpdates() {
    proto::UpdateResponse snapshot;
    while (reader_->Read(&snapshot)) {
        Take(snapshot);
    }
}

void Runner::ReadFrames() {
    play::FrameDecoder decoder;
    proto::PlayDown frame;
    proto::UpdateResponse world;
    while (play_stream_->Read(&frame)) {
        if (frame.has_created()) {
            std::lock_guard<std::mutex> lock(mutex_);
            last_created_ = frame.created();
            created_.notify_all();
        }
        // Leaving the loop freezes the stored world at the last good frame, and a later Create on
        // this stream can then only fail or time out.
        if (decoder.Apply(frame)) {
            return;  // a frame this client cannot follow
        }
        world.Clear();
        decoder.Fill(world);
        Take(world);
    }
}

std::optional<proto::Character> Runner::ServerCopy() {
    std::lock_guard<std::mutex> lock(mutex_);
    return server_copy_;
}

std::optional<proto::Character> Runner::Seen(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& character : world_.characters()) {
        if (character.name() == name) return character;
    }
    return std::nullopt;
}

proto::Character Runner::WaitForServerCopy() {
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
        if (auto copy = ServerCopy()) {
            return *copy;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("no snapshot of " + name_);
}

void Runner::Report(const proto::Vector3& position) {
    Send(test::MakeReport(name_, position));
}

// On the play stream, OK means only that the report was written; the unary call returns the
// server's own verdict.
grpc::Status Runner::Send(const proto::ReportInGameRequest& report) {
    if (play_) {
        proto::PlayUp up;
        *up.mutable_report() = report;
        std::lock_guard<std::mutex> write(write_mutex_);
        return play_stream_->Write(up) ? grpc::Status::OK
                                       : grpc::Status(grpc::StatusCode::UNAVAILABLE, "closed");
    }
    grpc::ClientContext context;
    proto::ReportInGameResponse response;
    return stub_->ReportInGame(&context, report, &response);
}

// Returns the ground speed the server granted, in units per second, and counts the reports sent.
// The start must not lie on the z axis, where the cross product below would be zero.
double Run(Runner& runner, double step, std::chrono::microseconds interval, double seconds,
           int& reports) {
    using velorin::Cross;
    using velorin::Length;
    using velorin::Normalize;
    const proto::Vector3 start = runner.WaitForServerCopy().physic().position();
    // The walk turns around this fixed axis, so it stays on one great circle. From (0, 151.5, 0)
    // the axis is (1, 0, 0) and the first step goes towards +z.
    const proto::Vector3 axis = Normalize(Cross(start, velorin::MakeVector3(0, 0, 1)));
    proto::Vector3 position = start;
    reports = 0;
    const auto begin = Clock::now();
    auto next = begin;
    while (Clock::now() - begin < std::chrono::duration<double>(seconds)) {
        const auto copy = runner.ServerCopy();
        // While the server's copy is loading, the next step starts from the server's position and
        // not from the one added up here.
        if (copy && copy->status_enum() == proto::STATUS_LOADING && reports > 0) {
            position = copy->physic().position();
        }
        // Forward along the surface, at the same height.
        const proto::Vector3 forward = Normalize(Cross(axis, position));
        position = Normalize(position + forward * step) * Length(position);
        runner.Report(position);
        ++reports;
        // Counted from the schedule, not from the present time, so a delay is made up: after a 30
        // ms stall at a 10 ms interval, the overdue reports go out without a pause.
        next += interval;
        std::this_thread::sleep_until(next);
    }
    // Taken before the pause that lets the last snapshots arrive, so that those 200 ms do not
    // lower the speed.
    const double elapsed = Seconds(Clock::now() - begin);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const proto::Vector3 end = runner.WaitForServerCopy().physic().position();
    // Along the great circle, not the chord.
    const double angle =
        std::acos(std::clamp(velorin::Dot(Normalize(start), Normalize(end)), -1.0, 1.0));
    // An angle of 0.2 at radius 150 over 3 seconds gives 10. The angle never exceeds pi, so a walk
    // of more than half the circle would read too low.
    return angle * Length(start) / elapsed;
}

}  // namespace velorin::attacks
