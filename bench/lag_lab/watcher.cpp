/*
 * A background thread reads the server's update stream until it ends or the destructor cancels it,
 * tallying by character name under a mutex, while other threads copy totals out through Of.
 */
#include "bench/lag_lab/watcher.h"

#include <set>

namespace velorin::lag_lab {

// Members initialize in declaration order, so the thread starts last, once all that Read touches
// exists.
Watcher::Watcher(const std::string& server)
    : stub_(proto::VelorinService::NewStub(
          grpc::CreateChannel(server, grpc::InsecureChannelCredentials()))),
      reader_(stub_->Update(&context_, proto::UpdateRequest{})),
      thread_([this] { Read(); }) {}

Watcher::~Watcher() {
    // Cancelling unblocks a pending Read, without which the join could hang; Finish waits until no
    // read is running.
    context_.TryCancel();
    thread_.join();
    reader_->Finish();
}

RefusedShare Watcher::Of(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = lives_.find(name);
    return found == lives_.end() ? RefusedShare{} : found->second.share;
}

void Watcher::Read() {
    proto::UpdateResponse snapshot;
    while (reader_->Read(&snapshot)) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::set<std::string> present;
        for (const proto::Character& character : snapshot.characters()) {
            present.insert(character.name());
            Life& life = lives_[character.name()];
            // Loading, on ground, loading, dead, loading gives 2 snapshots, 1 refused.
            switch (character.status_enum()) {
                case proto::STATUS_DEAD:
                    life.playing = false;
                    break;
                case proto::STATUS_LOADING:
                    if (life.playing) {
                        ++life.share.snapshots;
                        ++life.share.refused;
                    }
                    break;
                default:
                    life.playing = true;
                    ++life.share.snapshots;
                    break;
            }
        }
        // Absent characters keep their share, but loading on return isn't counted.
        for (auto& [name, life] : lives_) {
            if (present.count(name) == 0) {
                life.playing = false;
            }
        }
    }
}

}  // namespace velorin::lag_lab
