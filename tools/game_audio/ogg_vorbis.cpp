/*
 * Turns float channels into an Ogg Vorbis file in one pass. WriteOggVorbis checks the channels,
 * opens a partial file next to the target and drives one Encoder: WriteHeaders once, Encode for
 * each block of frames, then Encode with zero frames to end the stream. Inside, samples become
 * Vorbis packets, packets gather in the Ogg stream, and finished pages go to the file. Failed
 * checks and writes throw, and the rename to the final name comes only after the file has been
 * flushed and closed.
 */
#include "tools/game_audio/ogg_vorbis.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include <vorbis/vorbisenc.h>

namespace velorin::game_audio {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The libvorbis and libogg encoder states, released in reverse order.
class Encoder {
  public:
    Encoder(int channels, float quality) {
        vorbis_info_init(&info_);
        // A destructor does not run for an object whose constructor throws, so info_ is cleared by
        // hand here; the other states are not yet set up.
        if (vorbis_encode_init_vbr(&info_, channels, kSampleRate, quality) != 0) {
            vorbis_info_clear(&info_);
            throw std::runtime_error("the Vorbis encoder refused its settings");
        }
        vorbis_comment_init(&comment_);
        vorbis_comment_add_tag(&comment_, "ENCODER", "velorin make_game_audio");
        vorbis_analysis_init(&dsp_, &info_);
        vorbis_block_init(&dsp_, &block_);
        // A fixed stream serial number keeps the files the same from build to build.
        ogg_stream_init(&stream_, 0x56454c4f);
    }
    ~Encoder() {
        ogg_stream_clear(&stream_);
        vorbis_block_clear(&block_);
        vorbis_dsp_clear(&dsp_);
        vorbis_comment_clear(&comment_);
        vorbis_info_clear(&info_);
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    void WriteHeaders(std::FILE* file) {
        ogg_packet identification, comments, codebooks;
        vorbis_analysis_headerout(&dsp_, &comment_, &identification, &comments, &codebooks);
        ogg_stream_packetin(&stream_, &identification);
        ogg_stream_packetin(&stream_, &comments);
        ogg_stream_packetin(&stream_, &codebooks);
        // The audio starts on a fresh page, as the format requires.
        ogg_page page;
        while (ogg_stream_flush(&stream_, &page) != 0) WritePage(file, page);
    }

    // Hands frames to the encoder (none marks the end) and writes what it made.
    void Encode(std::FILE* file, const std::vector<Samples>& channels, std::size_t first,
                std::size_t frames) {
        if (frames > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp_, static_cast<int>(frames));
            for (std::size_t c = 0; c < channels.size(); ++c) {
                for (std::size_t i = 0; i < frames; ++i) buffer[c][i] = channels[c][first + i];
            }
        }
        // A count of zero tells libvorbis that the input is over. It then releases the blocks it
        // held back and marks the last packet, which lets ogg_stream_pageout hand over a final
        // page that is only partly full.
        vorbis_analysis_wrote(&dsp_, static_cast<int>(frames));
        while (vorbis_analysis_blockout(&dsp_, &block_) == 1) {
            vorbis_analysis(&block_, nullptr);
            vorbis_bitrate_addblock(&block_);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp_, &packet) != 0) {
                ogg_stream_packetin(&stream_, &packet);
                ogg_page page;
                while (ogg_stream_pageout(&stream_, &page) != 0) WritePage(file, page);
            }
        }
    }

  private:
    // The page points into the stream's own buffers, so it must be written before the stream is
    // used again.
    static void WritePage(std::FILE* file, const ogg_page& page) {
        if (std::fwrite(page.header, 1, static_cast<std::size_t>(page.header_len), file) !=
                static_cast<std::size_t>(page.header_len) ||
            std::fwrite(page.body, 1, static_cast<std::size_t>(page.body_len), file) !=
                static_cast<std::size_t>(page.body_len)) {
            throw std::runtime_error("could not write an Ogg page");
        }
    }

    vorbis_info info_;
    vorbis_comment comment_;
    vorbis_dsp_state dsp_;
    vorbis_block block_;
    ogg_stream_state stream_;
};

}  // namespace

void WriteOggVorbis(const std::filesystem::path& path, const std::vector<Samples>& channels,
                    float quality) {
    if (channels.empty()) throw std::runtime_error("nothing to encode for " + path.string());
    const std::size_t frames = channels.front().size();
    for (const auto& channel : channels) {
        if (channel.size() != frames) {
            throw std::runtime_error("channels of different lengths for " + path.string());
        }
    }
    std::filesystem::create_directories(path.parent_path());
    // The suffix goes after the whole name, as in "a.ogg.partial", so both names share a directory
    // and the rename moves no data.
    auto partial = path;
    partial += ".partial";
    {
        std::unique_ptr<std::FILE, FileCloser> file(std::fopen(partial.string().c_str(), "wb"));
        if (!file) throw std::runtime_error("could not create " + partial.string());
        Encoder encoder(static_cast<int>(channels.size()), quality);
        encoder.WriteHeaders(file.get());
        constexpr std::size_t kBlock = 4096;
        // With 10000 frames the blocks hold 4096, 4096 and 1808. With none the loop is skipped,
        // and the stream is just headers and an end.
        for (std::size_t first = 0; first < frames; first += kBlock) {
            encoder.Encode(file.get(), channels, first, std::min(kBlock, frames - first));
        }
        encoder.Encode(file.get(), channels, frames, 0);
        // FileCloser ignores the result of fclose, so buffered data that cannot be written has to
        // be noticed here, before the rename.
        if (std::fflush(file.get()) != 0)
            throw std::runtime_error("could not write " + path.string());
    }
    std::filesystem::rename(partial, path);
}

}  // namespace velorin::game_audio
