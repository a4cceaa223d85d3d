// media-probe FILE.mp4: decodes a video with FFmpeg and prints what a player of it gets, one line:
//   video h264 1080x1920 90 frames 30.00 fps 3.00 s; audio aac 3.00 s rms 0.0123
// Exit code 1 when the file does not open. For the shell tests of whole runs.

#include <cstdio>

#include "tests/support/Mp4Decode.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: media-probe FILE.mp4\n");
        return 2;
    }
    const testing_support::DecodedMp4 mp4 = testing_support::DecodeMp4(argv[1]);
    if (!mp4.opened) {
        std::fprintf(stderr, "media-probe: cannot open %s\n", argv[1]);
        return 1;
    }
    std::printf("video %s %dx%d %d frames %.2f fps %.2f s; audio %s %.2f s rms %.4f\n",
                mp4.videoCodec.empty() ? "none" : mp4.videoCodec.c_str(), mp4.width, mp4.height,
                mp4.videoFrames, mp4.frameRate, mp4.videoSeconds,
                mp4.audioCodec.empty() ? "none" : mp4.audioCodec.c_str(), mp4.audioSeconds, mp4.audioRms);
    return 0;
}
