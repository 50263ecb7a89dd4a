// Plotting one column of the bifurcation graph, and reading a real number.

#include "random/fractal_graph.h"

#include <charconv>

void PlotFractalColumn(FractalImage& image, const FractalGraphParams& p, int c) {
    const int W = image.width;
    const int H = image.height;
    const std::uint32_t full = (p.red ? 0x0000FFu : 0u) + (p.green ? 0x00FF00u : 0u) + (p.blue ? 0xFF0000u : 0u);
    const std::uint32_t s = std::uint32_t(255 / (p.colors < 1 ? 1 : p.colors));
    const std::uint32_t step = (p.red ? s : 0u) + (p.green ? s << 8 : 0u) + (p.blue ? s << 16 : 0u);
    const long double r = (p.rMax - p.rMin) / W * c + p.rMin;
    long double x = p.x0;
    for (std::int32_t i = 0; i < p.iterations; ++i) {
        x = (r * x) * (1 - x);
        if (i < p.invisible) continue;
        // x = xMax gives row 0; x = xMin gives row H, just below the image, and is not drawn.
        const long double row = H - (x - p.xMin) / (p.xMax - p.xMin) * H;
        // Truncated toward zero as the row is: a point just above xMax lands
        // in row 0. NaN and values far outside the image are skipped.
        if (!(row > -1 && row < H)) continue;
        const int y = int(row);
        std::uint32_t& pixel = image.pixels[std::size_t(y) * std::size_t(W) + std::size_t(c)];
        // With colors = 4 a green pixel climbs 63, 126, 189, 252 and then lands on 255. One packed
        // comparison serves several channels because they rise together while the flags stay the
        // same.
        if ((pixel & 0xFFFFFFu) + step < full)
            pixel += step;
        else
            pixel = full;
    }
}

bool ParseReal(std::string_view text, long double& value) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // from_chars reads a minus sign but no plus.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    long double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    value = v;
    return true;
}
