// Cheats: reports of motion the game does not allow.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/core.h>

#include "bench/server_attacks/attack.h"
#include "bench/server_attacks/attacks.h"
#include "tests/server/hostile_client.h"
#include "tests/server/server_test_util.h"

namespace velorin::attacks {

void Speed(const Options& options) {
    Attack attack(options);
    const int port = attack.StartServer("", attack.Work().Path() / "server.txt");
    int reports = 0;
    {
        Runner cheat(port, "cheat");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const double speed = Run(cheat, 1.9, std::chrono::microseconds(0), 2.0, reports);
        fmt::print(
            "speed: 1.9-unit steps as fast as it could ({} reports in 2 s): {:.0f} units/s\n",
            reports, speed);
    }
    {
        Runner paced(port, "paced");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const double speed = Run(paced, 3.0, std::chrono::microseconds(33333), 3.0, reports);
        fmt::print("speed: 3-unit steps 30 times a second (90 units/s asked): {:.0f} units/s\n",
                   speed);
    }
}

}  // namespace velorin::attacks
