// What a velorin-server process costs per player: N players, each on a
// connection of its own, from this one process, against the server program
// started as a child, so that the server's CPU time (from /proc) is its own and
// not the players'.
//
// Each player does what the game's client does on the wire: it opens its
// update stream, pings, creates a character and reports it after every
// snapshot it reads, the next read waiting for the report's answer. Snapshots
// are counted, not parsed, except the few a new character needs to find where
// it was dropped; from there it walks over the ground at walking speed, as a
// player would, and makes a new character when the old one is gone.
//
//   build/bench/velorin_server_load [--server PATH] [--world FILE] [--tls]
//                                   [--players N[,N...]] [--seconds S]
//                                   [--warm-up S] [--server-cpu C]
//
// For each count of players it prints the snapshots each stream got per second,
// the bytes per player-second, the server's CPU time per player-second and per
// snapshot, and from them the most players one server core carries at 30
// snapshots a second. --server-cpu C pins the server to core C (and this
// process to the others), to see one core carry them. Run it from the source
// tree; --tls uses the certificates of scripts/make-certs.sh.
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fmt/core.h>
#include <google/protobuf/util/json_util.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>
#include <grpcpp/impl/codegen/proto_utils.h>

#include "client/network/velorin_client.h"
#include "engine/file.h"
#include "proto/velorin_service.grpc.pb.h"
#include "rules/physics.h"
#include "rules/vector_math.h"
#include "server/command_line.h"
#include "server/server_files.h"
#include "server/world/world_file.h"
#include "tests/client/test_log.h"
#include "tests/server/child_process.h"
#include "tests/server/server_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using velorin::test::ChildProcess;

constexpr double kWantedRate = 30.0;
constexpr char kUpdateMethod[] = "/proto.VelorinService/Update";
// The value the game's client pings with.
constexpr std::int32_t kPingValue = 45323;

struct Options {
    std::string server = VELORIN_SERVER_PATH;
    std::string world = velorin::server::kDefaultWorldFile;
    bool tls = false;
    std::vector<int> players = {50};
    double seconds = 20.0;
    double warm_up = 5.0;
    int server_cpu = -1;
};

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream file(path);
    if (!file) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The CPU time a process has used so far, all its threads, in seconds.
double ProcessCpuSeconds(pid_t pid) {
    std::ifstream file(fmt::format("/proc/{}/stat", pid));
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The command name may hold spaces; the fields that follow it do not.
    const auto close = text.rfind(')');
    if (close == std::string::npos) throw std::runtime_error("the server has gone");
    std::istringstream fields(text.substr(close + 2));
    std::vector<std::string> field((std::istream_iterator<std::string>(fields)),
                                   std::istream_iterator<std::string>());
    // utime and stime are the 14th and 15th fields; the 3rd is the first here.
    const double ticks = std::stod(field.at(11)) + std::stod(field.at(12));
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double OwnCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Where a player's character walks: along a great circle of the earth at the
// walking speed, lifted over any other ground it meets, as the client's own
// contact rule does.
class Walk {
  public:
    Walk(const proto::Character& own, std::vector<proto::Element> ground, double speed,
         std::mt19937_64& random)
        : ground_(std::move(ground)), speed_(speed) {
        physic_ = own.physic();
        for (const auto& element : ground_) {
            if (element.physic().radius() > earth_.physic().radius()) earth_ = element;
        }
        const proto::Vector3 up =
            velorin::Normalize(physic_.position() - earth_.physic().position());
        std::normal_distribution<double> normal;
        proto::Vector3 across;
        do {
            const proto::Vector3 v =
                velorin::MakeVector3(normal(random), normal(random), normal(random));
            across = v - up * velorin::Dot(up, v);
        } while (velorin::Length(across) < 1e-3);
        heading_ = velorin::Normalize(across);
        Place(up);
    }

    // The character after walking for dt seconds.
    const proto::Physic& Advance(double dt) {
        const proto::Vector3 centre = earth_.physic().position();
        const proto::Vector3 up = velorin::Normalize(physic_.position() - centre);
        const double angle = speed_ * dt / (earth_.physic().radius() + physic_.radius());
        const proto::Vector3 next_up = up * std::cos(angle) + heading_ * std::sin(angle);
        heading_ = velorin::Normalize(heading_ * std::cos(angle) - up * std::sin(angle));
        Place(velorin::Normalize(next_up));
        return physic_;
    }

  private:
    void Place(const proto::Vector3& up) {
        *physic_.mutable_position() =
            earth_.physic().position() + up * (earth_.physic().radius() + physic_.radius());
        *physic_.mutable_position_dt() = heading_ * speed_;
        for (const auto& element : ground_) velorin::Collide(physic_, element);
        *physic_.mutable_position_dt() = heading_ * speed_;
    }

    std::vector<proto::Element> ground_;
    proto::Element earth_;
    double speed_;
    proto::Physic physic_;
    proto::Vector3 heading_;
};

struct Counts {
    std::uint64_t snapshots = 0;
    std::uint64_t bytes = 0;
};

// One player on a connection of its own. Every callback runs on gRPC's
// threads; the player's lock guards its state.
class Player final : public grpc::ClientBidiReactor<grpc::ByteBuffer, grpc::ByteBuffer> {
  public:
    Player(std::shared_ptr<grpc::ChannelCredentials> credentials, const std::string& address,
           std::string name, std::uint64_t seed)
        : name_(std::move(name)), random_(seed) {
        grpc::ChannelArguments arguments;
        arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
        channel_ = grpc::CreateCustomChannel(address, credentials, arguments);
        stub_ = proto::VelorinService::NewStub(channel_);
        generic_ = std::make_unique<grpc::GenericStub>(channel_);
    }

    // Opens the update stream, then pings and creates the character.
    void Start() {
        proto::UpdateRequest request;
        request.set_name("load");
        bool own = false;
        grpc::SerializationTraits<proto::UpdateRequest>::Serialize(request, &request_bytes_, &own);
        generic_->PrepareBidiStreamingCall(&stream_context_, kUpdateMethod, {}, this);
        StartWrite(&request_bytes_);
        StartWritesDone();
        StartRead(&snapshot_);
        StartCall();
        Ping();
    }

    // Ends the stream and waits until gRPC is done with the player.
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        stream_context_.TryCancel();
        std::unique_lock<std::mutex> lock(mutex_);
        done_changed_.wait(lock, [this] { return stream_done_ && calls_ == 0; });
    }

    Counts GetCounts() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return counts_;
    }
    bool IsWalking() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return walk_.has_value();
    }
    bool IsStreaming() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return !stream_done_;
    }

    void OnReadDone(bool ok) override {
        if (!ok) return;  // OnDone follows
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++counts_.snapshots;
            counts_.bytes += snapshot_.Length();
            if (created_ && !walk_) Locate();
        }
        // Until the report's answer starts the next read.
        AddHold();
        Report();
    }
    void OnDone(const grpc::Status& /*status*/) override {
        std::lock_guard<std::mutex> lock(mutex_);
        stream_done_ = true;
        done_changed_.notify_all();
    }

  private:
    // A unary call in flight: its context and messages.
    template <typename Request, typename Response>
    struct Call {
        // The client gives each call a deadline, which the server's gRPC keeps a
        // timer for.
        Call() {
            context.set_deadline(std::chrono::system_clock::now() +
                                 velorin::VelorinClient::kCallDeadline);
        }
        grpc::ClientContext context;
        Request request;
        Response response;
    };

    // Counts a call about to start; false once the player is stopping.
    bool Opened() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return false;
        ++calls_;
        return true;
    }
    void Closed() {
        std::lock_guard<std::mutex> lock(mutex_);
        --calls_;
        done_changed_.notify_all();
    }

    // Asks for the rules; a failure is tried again after the next snapshot.
    void Ping() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (pinging_) return;
            pinging_ = true;
        }
        if (!Opened()) return;
        auto call = std::make_shared<Call<proto::PingRequest, proto::PingResponse>>();
        call->request.set_value(kPingValue);
        stub_->async()->Ping(&call->context, &call->request, &call->response,
                             [this, call](const grpc::Status& status) {
                                 bool create = false;
                                 {
                                     std::lock_guard<std::mutex> lock(mutex_);
                                     pinging_ = false;
                                     if (status.ok()) {
                                         parameter_ = call->response.player_parameter();
                                         create = true;
                                     }
                                 }
                                 if (create) Create();
                                 Closed();
                             });
    }

    // Makes the character; a refusal is tried again after the next snapshot.
    void Create() {
        auto call =
            std::make_shared<Call<proto::CreateCharacterRequest, proto::CreateCharacterResponse>>();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (creating_) return;
            creating_ = true;
            call->request.set_name(name_);
            const auto& colors = parameter_.color_parameters();
            if (!colors.empty()) {
                *call->request.mutable_color() =
                    colors[static_cast<int>(random_() % colors.size())].color();
            }
        }
        if (!Opened()) return;
        stub_->async()->CreateCharacter(&call->context, &call->request, &call->response,
                                        [this, call](const grpc::Status& status) {
                                            {
                                                std::lock_guard<std::mutex> lock(mutex_);
                                                creating_ = false;
                                                created_ = status.ok();
                                                walk_.reset();
                                            }
                                            Closed();
                                        });
    }

    // Finds the new character in the snapshot just read; under the lock.
    void Locate() {
        grpc::ByteBuffer copy(snapshot_);
        proto::UpdateResponse response;
        if (!grpc::SerializationTraits<proto::UpdateResponse>::Deserialize(&copy, &response).ok()) {
            return;
        }
        std::vector<proto::Element> ground;
        for (const auto& element : response.elements()) {
            if (element.type_enum() == proto::TYPE_GROUND) ground.push_back(element);
        }
        for (const auto& character : response.characters()) {
            if (character.name() == name_) {
                walk_.emplace(character, std::move(ground), parameter_.horizontal_speed(), random_);
                last_step_ = Clock::now();
                return;
            }
        }
    }

    // Reports the character as the client does after every snapshot; the next
    // read starts when the answer is in.
    void Report() {
        auto call =
            std::make_shared<Call<proto::ReportInGameRequest, proto::ReportInGameResponse>>();
        bool create = false;
        bool ping = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ping = !pinging_ && parameter_.color_parameters_size() == 0;
            create = !created_ && !creating_ && !ping;
            if (created_) call->request.set_name(name_);
            if (walk_) {
                const auto now = Clock::now();
                *call->request.mutable_physic() =
                    walk_->Advance(std::min(Seconds(now - last_step_), 1.0));
                last_step_ = now;
                call->request.set_status_enum(proto::STATUS_ON_GROUND);
            }
        }
        if (ping) Ping();
        if (create) Create();
        if (!Opened()) {
            RemoveHold();
            return;
        }
        stub_->async()->ReportInGame(&call->context, &call->request, &call->response,
                                     [this, call](const grpc::Status& status) {
                                         if (status.error_code() == grpc::StatusCode::NOT_FOUND) {
                                             // Dead and gone: a new life under the same name after
                                             // the next snapshot.
                                             std::lock_guard<std::mutex> lock(mutex_);
                                             created_ = false;
                                             walk_.reset();
                                         }
                                         StartRead(&snapshot_);
                                         RemoveHold();
                                         Closed();
                                     });
    }

    const std::string name_;
    std::shared_ptr<grpc::Channel> channel_;
    std::unique_ptr<proto::VelorinService::Stub> stub_;
    std::unique_ptr<grpc::GenericStub> generic_;
    grpc::ClientContext stream_context_;
    grpc::ByteBuffer request_bytes_;
    grpc::ByteBuffer snapshot_;

    mutable std::mutex mutex_;
    std::condition_variable done_changed_;
    std::mt19937_64 random_;
    proto::PlayerParameter parameter_;
    bool pinging_ = false;
    bool creating_ = false;
    bool created_ = false;
    std::optional<Walk> walk_;
    Clock::time_point last_step_;
    Counts counts_;
    int calls_ = 0;
    bool stopping_ = false;
    bool stream_done_ = false;
};

struct Measure {
    int players = 0;
    bool ready = false;
    double window = 0.0;
    double median_rate = 0.0;
    double slowest_rate = 0.0;
    double bytes_per_player_second = 0.0;
    double bytes_per_snapshot = 0.0;
    double server_cores = 0.0;
    double own_cores = 0.0;
    std::uint64_t snapshots = 0;
};

class Bench {
  public:
    explicit Bench(const Options& options) : options_(options) {
        auto world = velorin::server::LoadWorldFile(vessa::file::FindFile(options.world));
        const int most = *std::max_element(options.players.begin(), options.players.end());
        world.mutable_rules()->set_max_characters(most + 16);
        world.mutable_rules()->set_max_streams(most + 16);
        velorin::test::LetOneAddressHoldAll(world);
        std::string json;
        google::protobuf::util::JsonPrintOptions print;
        print.preserve_proto_field_names = true;
        if (!google::protobuf::util::MessageToJsonString(world, &json, print).ok()) {
            throw std::runtime_error("cannot write the world file");
        }
        const auto world_file = work_.Path() / "world.json";
        std::ofstream(world_file) << json;
        std::vector<std::string> command = {options.server, "--address", "127.0.0.1:0", "--world",
                                            world_file.string()};
        if (options.tls) {
            command.push_back("--certificate");
            command.push_back(std::filesystem::absolute(
                                  vessa::file::FindFile(velorin::server::kDefaultCertificateFile))
                                  .string());
            command.push_back("--key");
            command.push_back(
                std::filesystem::absolute(vessa::file::FindFile(velorin::server::kDefaultKeyFile))
                    .string());
            grpc::SslCredentialsOptions ssl;
            ssl.pem_root_certs = ReadWhole(vessa::file::FindFile("asset/txt/cert.pem"));
            credentials_ = grpc::SslCredentials(ssl);
        } else {
            command.push_back("--insecure");
            credentials_ = grpc::InsecureChannelCredentials();
        }
        if (options.server_cpu >= 0) {
            command.insert(command.begin(),
                           {"/usr/bin/taskset", "-c", std::to_string(options.server_cpu)});
            cpu_set_t others;
            CPU_ZERO(&others);
            for (unsigned cpu = 0; cpu < std::thread::hardware_concurrency(); ++cpu) {
                if (static_cast<int>(cpu) != options.server_cpu) CPU_SET(cpu, &others);
            }
            sched_setaffinity(0, sizeof(others), &others);
        }
        server_ =
            std::make_unique<ChildProcess>(command, work_.Path(), work_.Path() / "server.txt");
        const int port = velorin::test::ListeningPort(*server_);
        if (port == 0) throw std::runtime_error("the server did not start:\n" + server_->Output());
        address_ = fmt::format("localhost:{}", port);
        if (!options.tls) address_ = fmt::format("127.0.0.1:{}", port);
    }

    ~Bench() {
        for (auto& player : players_) player->Stop();
    }

    Measure Run(int count) {
        std::random_device seed;
        while (static_cast<int>(players_.size()) < count) {
            auto player = std::make_unique<Player>(
                credentials_, address_, fmt::format("load-{}", players_.size() + 1),
                (static_cast<std::uint64_t>(seed()) << 32) | seed());
            player->Start();
            players_.push_back(std::move(player));
            // A burst of handshakes is not what is measured.
            if (players_.size() % 25 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        Measure measure;
        measure.players = count;
        measure.ready = velorin::test::WaitUntil(
            [&] {
                return std::all_of(players_.begin(), players_.end(),
                                   [](const auto& p) { return p->IsWalking(); });
            },
            std::chrono::seconds(120));
        if (!measure.ready) {
            const auto walking = std::count_if(players_.begin(), players_.end(),
                                               [](const auto& p) { return p->IsWalking(); });
            const auto streaming = std::count_if(players_.begin(), players_.end(),
                                                 [](const auto& p) { return p->IsStreaming(); });
            fmt::print("{} of {} players walking, {} streaming\n", walking, count, streaming);
            return measure;
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(options_.warm_up));
        const auto before = CountsNow();
        const double server_before = ProcessCpuSeconds(server_->Pid());
        const double own_before = OwnCpuSeconds();
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(options_.seconds));
        const auto after = CountsNow();
        const double server_after = ProcessCpuSeconds(server_->Pid());
        const double own_after = OwnCpuSeconds();
        measure.window = Seconds(Clock::now() - start);
        std::vector<double> rates;
        std::uint64_t bytes = 0;
        for (std::size_t i = 0; i < before.size(); ++i) {
            const std::uint64_t snapshots = after[i].snapshots - before[i].snapshots;
            rates.push_back(static_cast<double>(snapshots) / measure.window);
            measure.snapshots += snapshots;
            bytes += after[i].bytes - before[i].bytes;
        }
        std::sort(rates.begin(), rates.end());
        measure.slowest_rate = rates.front();
        measure.median_rate = rates[rates.size() / 2];
        measure.bytes_per_player_second =
            static_cast<double>(bytes) / measure.window / static_cast<double>(count);
        measure.bytes_per_snapshot =
            measure.snapshots == 0
                ? 0.0
                : static_cast<double>(bytes) / static_cast<double>(measure.snapshots);
        measure.server_cores = (server_after - server_before) / measure.window;
        measure.own_cores = (own_after - own_before) / measure.window;
        return measure;
    }

  private:
    std::vector<Counts> CountsNow() const {
        std::vector<Counts> counts;
        for (const auto& player : players_) counts.push_back(player->GetCounts());
        return counts;
    }

    const Options& options_;
    velorin::test::TempDir work_{"velorin-load"};
    std::shared_ptr<grpc::ChannelCredentials> credentials_;
    std::unique_ptr<ChildProcess> server_;
    std::string address_;
    // Declared last: the players go before the server.
    std::vector<std::unique_ptr<Player>> players_;
};

void Print(const Measure& m) {
    if (!m.ready) {
        fmt::print("{:5} players: not all playing within 120 s\n", m.players);
        std::fflush(stdout);
        return;
    }
    const double per_snapshot_us =
        m.snapshots == 0 ? 0.0 : m.server_cores * m.window / static_cast<double>(m.snapshots) * 1e6;
    const double per_player_second_us = m.server_cores / m.players * 1e6;
    // One core's second, spent at this cost per snapshot on 30 a second each.
    const double per_core = per_snapshot_us > 0.0 ? 1e6 / (per_snapshot_us * kWantedRate) : 0.0;
    fmt::print(
        "{:5} players: snapshots/s median {:5.1f} slowest {:5.1f} | {:6.1f} kB per player-second, "
        "{:5.2f} kB a snapshot | server {:4.0f} % of a core: {:6.1f} µs per snapshot, {:7.0f} µs "
        "per player-second, {:5.0f} players per core at 30/s | players' process {:4.0f} %\n",
        m.players, m.median_rate, m.slowest_rate, m.bytes_per_player_second / 1000.0,
        m.bytes_per_snapshot / 1000.0, m.server_cores * 100.0, per_snapshot_us,
        per_player_second_us, per_core, m.own_cores * 100.0);
    std::fflush(stdout);
}

std::vector<int> ParseCounts(const std::string& text) {
    std::vector<int> counts;
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) counts.push_back(std::max(1, std::stoi(item)));
    if (counts.empty()) throw std::invalid_argument("--players needs a count");
    return counts;
}

Options Parse(int argc, char** argv) {
    Options options;
    velorin::server::CommandLine line(argc, argv);
    while (line.Next()) {
        const std::string& option = line.Option();
        if (option == "--tls") {
            options.tls = true;
        } else if (option == "--server") {
            options.server = line.Value();
        } else if (option == "--world") {
            options.world = line.Value();
        } else if (option == "--players") {
            options.players = ParseCounts(line.Value());
        } else if (option == "--seconds") {
            options.seconds = std::stod(line.Value());
        } else if (option == "--warm-up") {
            options.warm_up = std::stod(line.Value());
        } else if (option == "--server-cpu") {
            options.server_cpu = std::stoi(line.Value());
        } else {
            throw std::invalid_argument(
                "usage: velorin_server_load [--server PATH] [--world FILE] [--tls] "
                "[--players N[,N...]] [--seconds S] [--warm-up S] [--server-cpu C]");
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options options = Parse(argc, argv);
        Bench bench(options);
        fmt::print("{} hardware threads, {}, world {}, server {}{}\n",
                   std::thread::hardware_concurrency(), options.tls ? "TLS" : "insecure",
                   options.world, options.server,
                   options.server_cpu >= 0 ? fmt::format(" on core {}", options.server_cpu) : "");
        std::vector<int> counts = options.players;
        std::sort(counts.begin(), counts.end());
        for (const int count : counts) Print(bench.Run(count));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "velorin_server_load: %s\n", error.what());
        return 1;
    }
}
