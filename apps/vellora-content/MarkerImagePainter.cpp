/*
 * Turns a seed into pixels by passing one random stream through a chain of painters, each drawing
 * over what the last left on a shared canvas. A shape painter picks size, place and colour, then
 * hands Fill a bounding box and a test for which pixel centres belong to the shape. Because the
 * stream is shared, the order and number of draws are part of the result: one extra draw shifts
 * everything painted after it.
 */
#include "MarkerImagePainter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "SeededRandom.h"

namespace vellora::content {

namespace {

using engine::Color32;

class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height), pixels_(std::size_t(width) * height) {}

    int width() const { return width_; }
    int height() const { return height_; }
    std::vector<Color32>& pixels() { return pixels_; }

    // Calls plot(x, y) for every pixel of the clipped box [x0, x1) x [y0, y1).
    template <typename Inside>
    void Fill(int x0, int y0, int x1, int y1, Color32 color, Inside inside) {
        // Painters may pass boxes that hang over an edge, so the box is cut to the canvas before a
        // pixel index is formed. A box wholly outside leaves nothing to loop over.
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, width_);
        y1 = std::min(y1, height_);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (inside(float(x) + 0.5f, float(y) + 0.5f)) pixels_[std::size_t(y) * width_ + x] = color;
    }

private:
    int width_, height_;
    std::vector<Color32> pixels_;
};

Color32 RandomColor(SeededRandom& random) {
    if (random.Chance(0.45f)) {
        const auto grey = static_cast<std::uint8_t>(random.Range(0, 255));
        return {grey, grey, grey, 255};
    }
    return {static_cast<std::uint8_t>(random.Range(0, 255)), static_cast<std::uint8_t>(random.Range(0, 255)),
            static_cast<std::uint8_t>(random.Range(0, 255)), 255};
}

void PaintBackground(Canvas& canvas, SeededRandom& random) {
    const Color32 a = RandomColor(random), b = RandomColor(random);
    const int w = canvas.width(), h = canvas.height();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Runs diagonally from 0 in the first corner to 1 in the opposite one: at 480x360 the
            // last pixel has 479 + 359 = 838 over 480 + 360 - 2 = 838. The max keeps a 1x1 canvas
            // from dividing by zero.
            const float t = float(x + y) / float(std::max(1, w + h - 2));
            // One noise value serves all three channels, so a blend of two greys stays grey. It
            // costs a draw per pixel, so the same seed at another image size gives other shapes
            // too.
            const int noise = random.Range(-12, 12);
            const auto mix = [&](std::uint8_t p, std::uint8_t q) {
                return static_cast<std::uint8_t>(std::clamp(int(p + (q - p) * t) + noise, 0, 255));
            };
            canvas.pixels()[std::size_t(y) * w + x] = {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), 255};
        }
    }
}

void PaintRectangle(Canvas& canvas, SeededRandom& random, float scale) {
    const int w = std::max(2, int(random.Range(4.0f, 90.0f) * scale));
    const int h = std::max(2, int(random.Range(4.0f, 70.0f) * scale));
    // Lets the centre fall anywhere from edge to edge: a 40 wide rectangle on a 480 wide canvas
    // starts between -20 and 460.
    const int x = random.Range(-w / 2, canvas.width() - w / 2);
    const int y = random.Range(-h / 2, canvas.height() - h / 2);
    canvas.Fill(x, y, x + w, y + h, RandomColor(random), [](float, float) { return true; });
}

void PaintDisc(Canvas& canvas, SeededRandom& random, float scale) {
    const float r = random.Range(3.0f, 45.0f) * scale;
    const float cx = random.Range(0.0f, float(canvas.width())),
                cy = random.Range(0.0f, float(canvas.height()));
    const float inner = random.Chance(0.35f) ? r * random.Range(0.4f, 0.8f) : 0.0f;  // a ring
    canvas.Fill(int(cx - r), int(cy - r), int(cx + r) + 1, int(cy + r) + 1, RandomColor(random),
                [=](float x, float y) {
                    const float d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                    return d2 <= r * r && d2 >= inner * inner;
                });
}

void PaintStroke(Canvas& canvas, SeededRandom& random, float scale) {
    const float ax = random.Range(0.0f, float(canvas.width())),
                ay = random.Range(0.0f, float(canvas.height()));
    const float length = random.Range(15.0f, 160.0f) * scale, angle = random.Range(0.0f, 6.2831853f);
    const float bx = ax + length * std::cos(angle), by = ay + length * std::sin(angle);
    // The 0.75 floor keeps thin strokes unbroken, since a point can be about 0.71 away from the
    // nearest pixel centre.
    const float half = std::max(0.75f, random.Range(1.0f, 6.0f) * scale);
    const float dx = bx - ax, dy = by - ay, len2 = std::max(dx * dx + dy * dy, 1e-6f);
    canvas.Fill(int(std::min(ax, bx) - half), int(std::min(ay, by) - half), int(std::max(ax, bx) + half) + 1,
                int(std::max(ay, by) + half) + 1, RandomColor(random), [=](float x, float y) {
                    // The nearest point of the segment, as a fraction of its length. The clamp
                    // stops it at the two ends, which makes them round.
                    const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0f, 1.0f);
                    const float px = ax + t * dx - x, py = ay + t * dy - y;
                    return px * px + py * py <= half * half;
                });
}

void PaintChecker(Canvas& canvas, SeededRandom& random, float scale) {
    const int cell = std::max(2, int(random.Range(4.0f, 12.0f) * scale));
    const int cells = random.Range(3, 7);
    const int x0 = random.Range(0, std::max(0, canvas.width() - cell * cells));
    const int y0 = random.Range(0, std::max(0, canvas.height() - cell * cells));
    const Color32 dark = RandomColor(random);
    canvas.Fill(x0, y0, x0 + cell * cells, y0 + cell * cells, dark, [=](float x, float y) {
        // Paints the cells whose column plus row is even, starting with the corner cell; the
        // others keep whatever was painted before.
        return ((int(x - float(x0)) / cell) + (int(y - float(y0)) / cell)) % 2 == 0;
    });
}

void PaintFrame(Canvas& canvas, int thickness) {
    const int w = canvas.width(), h = canvas.height();
    canvas.Fill(0, 0, w, h, {20, 20, 20, 255}, [=](float x, float y) {
        return x < float(thickness) || y < float(thickness) || x > float(w - thickness) ||
               y > float(h - thickness);
    });
}

}  // namespace

engine::Texture2D PaintMarkerImage(std::uint32_t seed, int width, int height) {
    engine::Texture2D texture(width, height, engine::TextureFormat::RGB24);
    if (texture.width() == 0 || texture.height() == 0) return texture;
    SeededRandom random(seed);
    Canvas canvas(texture.width(), texture.height());
    const float scale = float(std::min(texture.width(), texture.height())) / 360.0f;
    PaintBackground(canvas, random);
    // Big shapes first so the later, smaller ones stay visible on top.
    for (int layer = 0; layer < 3; ++layer) {
        // The three layers draw at 1.0, 0.7 and 0.4 of the image's scale, so rectangles stay under
        // 90, 63 and 36 pixels wide at 480x360.
        const float layerScale = scale * (1.0f - 0.3f * float(layer));
        for (int i = 0; i < 40; ++i) PaintRectangle(canvas, random, layerScale);
        for (int i = 0; i < 25; ++i) PaintDisc(canvas, random, layerScale);
        for (int i = 0; i < 30; ++i) PaintStroke(canvas, random, layerScale);
        for (int i = 0; i < 3; ++i) PaintChecker(canvas, random, layerScale);
    }
    // Comes last so that no shape covers it, and stays at least one pixel thick on small images.
    PaintFrame(canvas, std::max(1, int(6 * scale)));
    texture.SetPixels32(canvas.pixels());
    return texture;
}

}  // namespace vellora::content
