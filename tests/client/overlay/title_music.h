#pragma once

#include <memory>

#include "client/audio/audio.h"
#include "proto/client_audio.pb.h"
#include "tests/support/temp_dir.h"

namespace velorin::test {

// An audio player whose only music is the title music under the game's own
// title and author (asset/json/client_audio.json), played from a short tone
// in a temporary directory.
class TitleMusic {
  public:
    TitleMusic();

    Audio& Player() { return *audio_; }
    // The game's entry of the title music.
    const proto::MusicQueue& Shipped() const { return shipped_; }

  private:
    TempDir dir_{"velorin-overlay"};
    proto::MusicQueue shipped_;
    std::unique_ptr<Audio> audio_;
};

}  // namespace velorin::test
