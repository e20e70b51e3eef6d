/*
 * Builds small sound files in memory: the WAV is written field by field, the Ogg Vorbis stream
 * comes from the usual libvorbis encoding loop. Lengths are rounded to whole frames, so callers
 * can check exact sample counts.
 */
#include "SoundFiles.h"

#include <cmath>
#include <cstring>

#include <vorbis/vorbisenc.h>

namespace {
// Little-endian, as RIFF requires: 22050 = 0x5622 becomes 0x22, 0x56. Bits above the lowest 16 are
// dropped.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
    // Byte by byte: GCC 12 at -O2 takes a range insert into the empty vector for an overflow.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(tag[i]));
}
} // namespace

std::vector<uint8_t> SineWav(int rate, int channels, double seconds, double hz, uint16_t formatCode) {
    const uint32_t frames = static_cast<uint32_t>(std::lround(rate * seconds));
    const uint32_t dataBytes = frames * static_cast<uint32_t>(channels) * 2;
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
    // the data chunk's header make 36.
    Put32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    // Only this field follows formatCode; the samples below are 16-bit PCM whatever it says.
    Put16(out, formatCode);
    Put16(out, static_cast<uint32_t>(channels));
    Put32(out, static_cast<uint32_t>(rate));
    Put32(out, static_cast<uint32_t>(rate * channels * 2));
    Put16(out, static_cast<uint32_t>(channels * 2));
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, dataBytes);
    for (uint32_t i = 0; i < frames; ++i) {
        // A peak of 12000 stays well inside the int16_t range. Every channel gets the same sample.
        auto s = static_cast<int16_t>(std::lround(12000.0 * std::sin(2 * M_PI * hz * i / rate)));
        for (int c = 0; c < channels; ++c)
            Put16(out, static_cast<uint16_t>(s));
    }
    return out;
}

std::vector<uint8_t> SineOgg(int rate, double seconds, double hz) {
    std::vector<uint8_t> out;
    // Copies at once, because the page points into the stream's buffers, which later calls reuse.
    auto append = [&](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, rate, 0.1f) != 0) return {};
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 7);

    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    // Flush forces the headers out before the page is full, since Vorbis audio has to begin on a
    // fresh page.
    while (ogg_stream_flush(&os, &page))
        append(page);

    // Encodes the blocks that are ready and appends only full pages; the rest waits for the final
    // flush.
    auto drain = [&] {
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page))
                    append(page);
            }
        }
    };
    const long total = std::lround(rate * seconds);
    for (long done = 0; done < total;) {
        int n = static_cast<int>(std::min<long>(1024, total - done));
        float** buffer = vorbis_analysis_buffer(&vd, n);
        // The phase counts from done + i, so the tone runs on without a jump between buffers.
        for (int i = 0; i < n; ++i)
            buffer[0][i] = static_cast<float>(0.4 * std::sin(2 * M_PI * hz * (done + i) / rate));
        vorbis_analysis_wrote(&vd, n);
        done += n;
        drain();
    }
    // Writing 0 samples marks the end, which lets the encoder finish the last block and record the
    // exact length.
    vorbis_analysis_wrote(&vd, 0);
    drain();
    while (ogg_stream_flush(&os, &page))
        append(page);

    // Taken down in reverse: the block and the encoder state depend on vi, so vi goes last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}
