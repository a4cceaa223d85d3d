/*
 * Opens a file, sets up one decoder per stream, feeds each packet to the decoder of its stream and
 * then flushes them all, gathering totals in one result struct. Codec names, picture size and
 * rates come from the container's headers, while frame counts and audio figures come from decoded
 * data, so a test can compare the two.
 */
#pragma once
// Decodes an MP4 with FFmpeg itself: what a player of the file would get (frame count, rates, codecs, and
// the left channel's zero crossings, which give a tone's pitch).

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct DecodedMp4 {
    bool opened = false;
    std::string videoCodec, audioCodec;  // FFmpeg's names ("h264", "aac"); empty without that stream
    int width = 0, height = 0;
    double frameRate = 0;  // the video stream's average rate
    int videoFrames = 0;
    std::int64_t declaredVideoFrames = 0;  // what the container's index says
    double videoSeconds = 0;
    int audioCrossings = 0;
    double audioSeconds = 0;
    double audioRms = 0;  // of the left channel
};

inline DecodedMp4 DecodeMp4(const std::string& file) {
    DecodedMp4 out;
    AVFormatContext* format = nullptr;
    // On failure the context stays null and nothing else is allocated yet, so returning here needs
    // no cleanup.
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) return out;
    out.opened = true;
    avformat_find_stream_info(format, nullptr);
    std::vector<AVCodecContext*> decoders(format->nb_streams);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* par = format->streams[i]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            out.videoCodec = avcodec_get_name(par->codec_id);
            out.width = par->width;
            out.height = par->height;
            out.frameRate = av_q2d(format->streams[i]->avg_frame_rate);
            out.declaredVideoFrames = format->streams[i]->nb_frames;
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            out.audioCodec = avcodec_get_name(par->codec_id);
        }
        decoders[i] = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoders[i], par);
        avcodec_open2(decoders[i], codec, nullptr);
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    float last = 0;
    double squares = 0;
    std::int64_t audioSamples = 0;
    // Takes every frame the decoder has ready. Only planar float audio is measured; other sample
    // formats leave the audio figures at zero.
    auto receive = [&](unsigned s) {
        while (avcodec_receive_frame(decoders[s], frame) == 0) {
            if (decoders[s]->codec_type == AVMEDIA_TYPE_VIDEO) {
                ++out.videoFrames;
            } else if (decoders[s]->sample_fmt == AV_SAMPLE_FMT_FLTP) {
                // Planar audio keeps each channel in its own buffer, the first being the left.
                const float* left = reinterpret_cast<const float*>(frame->data[0]);
                for (int i = 0; i < frame->nb_samples; ++i) {
                    // Counts sign changes, with zero as positive: 0.1, -0.2, -0.1, 0.3 gives 2. A
                    // pure tone crosses twice per cycle, so 440 Hz gives about 880 a second.
                    // `last` lives outside the lambda so crossings between frames count too.
                    out.audioCrossings += (last < 0) != (left[i] < 0) ? 1 : 0;
                    last = left[i];
                    squares += double(left[i]) * left[i];
                }
                audioSamples += frame->nb_samples;
                out.audioSeconds = double(audioSamples) / decoders[s]->sample_rate;
            }
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        const unsigned s = unsigned(packet->stream_index);
        while (avcodec_send_packet(decoders[s], packet) == AVERROR(EAGAIN)) receive(s);
        receive(s);
        av_packet_unref(packet);
    }
    for (unsigned s = 0; s < decoders.size(); ++s) {
        // A null packet starts the flush; without it, frames the decoder holds back for reordering
        // would be missing from the count.
        avcodec_send_packet(decoders[s], nullptr);
        receive(s);
        if (decoders[s]->codec_type == AVMEDIA_TYPE_VIDEO) {
            // Duration is in time base units: 46080 at 1/15360 is 3 s.
            out.videoSeconds = format->streams[s]->duration * av_q2d(format->streams[s]->time_base);
        }
        avcodec_free_context(&decoders[s]);
    }
    // The guard avoids dividing by zero when no audio was measured.
    if (audioSamples > 0) out.audioRms = std::sqrt(squares / double(audioSamples));
    av_frame_free(&frame);
    av_packet_free(&packet);
    avformat_close_input(&format);
    return out;
}

}  // namespace testing_support
