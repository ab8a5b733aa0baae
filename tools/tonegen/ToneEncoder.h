/*
 * Synthesises a sine per channel and encodes it into a complete Ogg Vorbis stream held in a byte
 * vector, without touching the disk. Samples pass through the Vorbis analysis state into blocks,
 * the bitrate manager turns those into packets, and the Ogg stream gathers packets into pages that
 * are appended to the result. The header packets must enter the stream before any audio. The
 * library objects depend on one another, so they are cleared in the reverse of their set-up order.
 */
#pragma once
// Encodes generated sine tones as Ogg Vorbis images in memory, for test
// fixtures and measurements (header only; link vorbisenc, vorbis and ogg).
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

struct KCToneSettings {
    int channels = 1;
    int rate = 22050;
    // The length in seconds is frames / rate, so the defaults give one second.
    long frames = 22050;       // sample frames per channel
    double frequency = 440.0;  // Hz; channel c plays frequency * (c + 1)
    float amplitude = 0.5f;    // 0..1
    float quality = 0.3f;      // Vorbis VBR quality, -0.1..1
};

// The Ogg Vorbis image of the tone; empty when the encoder refuses these settings.
inline std::vector<unsigned char> EncodeTone(const KCToneSettings& tone) {
    std::vector<unsigned char> out;
    auto appendPage = [&out](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };

    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, tone.channels, tone.rate, tone.quality) != 0) {
        // Only info exists at this point, so it is all there is to release.
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "vantor tonegen");
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x564e54);

    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    // Flushing forces the headers out even when a page is not full, because Vorbis audio has to
    // begin on a fresh page.
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) appendPage(page);

    const double twoPi = 6.283185307179586;
    long done = 0;
    bool ended = false;
    while (!ended) {
        // 22050 frames make 21 chunks of 1024 and one of 546; the next pass gets 0.
        const long chunk = tone.frames - done < 1024 ? tone.frames - done : 1024;
        if (chunk > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(chunk));
            for (long i = 0; i < chunk; ++i) {
                // Time counts from the start of the tone, not of the chunk, which keeps the wave
                // continuous across chunks.
                const double t = static_cast<double>(done + i) / tone.rate;
                for (int c = 0; c < tone.channels; ++c)
                    buffer[c][i] = static_cast<float>(tone.amplitude *
                                                      std::sin(twoPi * tone.frequency * (c + 1) * t));
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(chunk));
            done += chunk;
        } else {
            // Writing zero samples tells the encoder the input has ended, so it can emit its last
            // blocks.
            vorbis_analysis_wrote(&dsp, 0);
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    appendPage(page);
                    if (ogg_page_eos(&page)) ended = true;
                }
            }
        }
        if (chunk <= 0 && !ended) {
            // Everything was handed over; take what is left in the stream.
            while (ogg_stream_flush(&stream, &page) != 0) appendPage(page);
            ended = true;
        }
    }

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}
