#include "drivers/interpolation_kernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "drivers/mixer_records.h"

namespace {

constexpr int32_t kPhases = kPositionOne;
constexpr double kPi = 3.14159265358979323846;

// The sinc's taps at one frame a step, and its Kaiser window's shape: side lobes near -100 dB, so that
// the kernel's own error stays below what 16-bit samples hold. 12 taps keep the band below 15 kHz of a
// 44.1 kHz sample within 0.2 dB and take a tone above the output's half rate 46 dB down once it is a
// tenth of the stored rate above it; 8 would cost a sixth less and leave it only 26 dB down.
constexpr int32_t kSincTaps = 12;
constexpr double kKaiserBeta = 10.0;
// The bands of steps, in frames a step: each band's kernel serves the steps up to its own, so that the
// cutoff is never above the output's half rate; its taps grow with the band, to the next multiple of 4
// and at most kMostKernelTaps. Steps past the last band, rare, take its kernel.
constexpr std::array<double, 8> kSincBands = {1.0, 1.25, 1.5, 2.0, 2.5, 3.0, 4.0, 6.0};

// The zeroth-order modified Bessel function for 0 <= x <= kKaiserBeta, by its series: terms (x/2)^2k /
// (k!)^2, as many as double precision holds there.
double BesselI0(double x) {
    constexpr int kTerms = 30;
    static const std::array<double, kTerms + 1> inverseSquares = [] {
        std::array<double, kTerms + 1> inverse{};
        for (int k = 1; k <= kTerms; ++k) inverse[size_t(k)] = 1.0 / (double(k) * k);
        return inverse;
    }();
    const double quarterSquare = x * x / 4;
    double sum = 1.0, term = 1.0;
    for (int k = 1; k <= kTerms && term > sum * 1e-17; ++k) {
        term *= quarterSquare * inverseSquares[size_t(k)];
        sum += term;
    }
    return sum;
}

// One kernel's weights. Each row is scaled so that it sums to 1: a constant reads as itself at every
// fraction.
class KernelTable {
public:
    KernelTable(int32_t taps, int32_t first) : weights(size_t(taps) * kPhases) {
        kernel.taps = taps;
        kernel.first = first;
        kernel.weights = weights.data();
    }
    // The kernel points into the weights, which a move keeps where they are and a copy would not.
    KernelTable(const KernelTable&) = delete;
    KernelTable(KernelTable&&) = default;

    // Row by row from weight(offset of the tap from the position, in frames).
    template <class Weight>
    void Fill(Weight weight) {
        std::vector<double> row(size_t(kernel.taps));
        for (int32_t phase = 0; phase < kPhases; ++phase) {
            const double fraction = double(phase) / kPhases;
            for (int32_t k = 0; k < kernel.taps; ++k) row[size_t(k)] = weight(kernel.first + k - fraction);
            Store(phase, row);
        }
    }

    void Store(int32_t phase, const std::vector<double>& row) {
        double sum = 0;
        for (const double w : row) sum += w;
        for (int32_t k = 0; k < kernel.taps; ++k)
            weights[size_t(phase * kernel.taps + k)] = float(row[size_t(k)] / sum);
    }

    InterpolationKernel kernel;

private:
    std::vector<float> weights;
};

// A windowed sinc for the band of steps up to `band` frames a step: cutoff at half the stored rate
// divided by the band, a Kaiser window as wide as the taps. The sine of each tap comes from the sines
// and cosines of the tap's whole offset and of the fraction, so that a row needs none of its own; and
// the kernel is even, so the row of fraction 1 - f is that of f backwards.
KernelTable SincTable(double band) {
    const int32_t taps = std::min(kMostKernelTaps, int32_t(std::ceil(kSincTaps * band / 4)) * 4);
    KernelTable table(taps, 1 - taps / 2);
    const double halfWidth = taps / 2.0;
    const double angle = 2 * kPi * (0.5 / band);  // radians a frame at the cutoff
    const double windowScale = 1 / BesselI0(kKaiserBeta);
    const size_t count = static_cast<size_t>(taps);
    std::vector<double> sinOfTap(count), cosOfTap(count), row(count);
    for (int32_t k = 0; k < taps; ++k) {
        sinOfTap[size_t(k)] = std::sin(angle * (table.kernel.first + k));
        cosOfTap[size_t(k)] = std::cos(angle * (table.kernel.first + k));
    }
    for (int32_t phase = 0; phase <= kPhases / 2; ++phase) {
        const double fraction = double(phase) / kPhases;
        const double sinOfFraction = std::sin(angle * fraction), cosOfFraction = std::cos(angle * fraction);
        for (int32_t k = 0; k < taps; ++k) {
            const double x = table.kernel.first + k - fraction;
            const double t = x / halfWidth;
            const double window = BesselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1 - t * t))) * windowScale;
            // sin(angle · x) from the angle of the tap less that of the fraction.
            const double sine = sinOfTap[size_t(k)] * cosOfFraction - cosOfTap[size_t(k)] * sinOfFraction;
            row[size_t(k)] = (x == 0 ? 1.0 : sine / (angle * x)) * window;
        }
        table.Store(phase, row);
        if (phase > 0) table.Store(kPhases - phase, std::vector<double>(row.rbegin(), row.rend()));
    }
    return table;
}

const KernelTable& NearestTable() {
    static const KernelTable table = [] {
        KernelTable t(1, 0);
        t.Fill([](double) { return 1.0; });
        return t;
    }();
    return table;
}

const KernelTable& LinearTable() {
    static const KernelTable table = [] {
        KernelTable t(2, 0);
        t.Fill([](double x) { return 1.0 - std::fabs(x); });
        return t;
    }();
    return table;
}

// Catmull-Rom: through the two middle frames, with the slopes of their neighbours.
const KernelTable& CubicTable() {
    static const KernelTable table = [] {
        KernelTable t(4, -1);
        t.Fill([](double x) {
            const double a = std::fabs(x);
            return a < 1 ? 1.5 * a * a * a - 2.5 * a * a + 1 : -0.5 * a * a * a + 2.5 * a * a - 4 * a + 2;
        });
        return t;
    }();
    return table;
}

const std::vector<KernelTable>& SincTables() {
    static const std::vector<KernelTable> tables = [] {
        std::vector<KernelTable> t;
        t.reserve(kSincBands.size());  // the kernels point into their tables, which stay put
        for (const double band : kSincBands) t.push_back(SincTable(band));
        return t;
    }();
    return tables;
}

}  // namespace

const InterpolationKernel& KernelFor(Interpolation interpolation, uint32_t increment) {
    switch (interpolation) {
        case Interpolation::Nearest: return NearestTable().kernel;
        case Interpolation::Linear: return LinearTable().kernel;
        case Interpolation::Cubic: return CubicTable().kernel;
        case Interpolation::Sinc: break;
    }
    const std::vector<KernelTable>& tables = SincTables();
    for (size_t band = 0; band + 1 < kSincBands.size(); ++band)
        if (increment <= kSincBands[band] * kPositionOne) return tables[band].kernel;
    return tables.back().kernel;
}

void PrepareInterpolationKernel(Interpolation interpolation) { KernelFor(interpolation, 0); }
