#pragma once
// The bifurcation graph of the logistic map, drawn column by column into an
// image of colours with red in the low byte, and the reading of the real
// numbers the fractal dialog's edits hold.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct FractalGraphParams {
    long double rMin = 3.5L, rMax = 4.0L, xMin = 0.0L, xMax = 1.0L, x0 = 0.5L;
    std::int32_t iterations = 300;
    std::int32_t invisible = 50;
    std::int32_t colors = 4;  // at least 1
    bool red = false, green = true, blue = false;
};

struct FractalImage {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // row by row; 0x00BBGGRR
    FractalImage(int w, int h) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h), 0) {}
};

// Plots column c of the graph: iterates the map from x0 at the column's r and
// raises every checked channel of each hit pixel by 255 / colors, to at most
// 255. Needs xMax != xMin.
void PlotFractalColumn(FractalImage& image, const FractalGraphParams& p, int c);

// A real as the user types it: optional blanks around it, '.' as the decimal
// separator, an optional sign and exponent; "nan" and "inf" are read too, so
// that the caller can refuse them.
bool ParseReal(std::string_view text, long double& value);
