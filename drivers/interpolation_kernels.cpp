#include "drivers/interpolation_kernels.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "drivers/mixer_records.h"

namespace {

constexpr int32_t kPhaseBits = kFractionBits;  // 2048 rows of weights a frame
constexpr double kPi = 3.14159265358979323846;

// The sinc's taps at one frame a step, and its Kaiser window's shape: side lobes near -100 dB, so that
// the kernel's own error stays below what 16-bit samples hold. 12 taps keep the band below 15 kHz of a
// 44.1 kHz sample within 0.2 dB and take a tone above the output's half rate 46 dB down once it is a
// tenth of the stored rate above it; 8 would cost a sixth less and leave it only 26 dB down. Up to
// kCheapBand frames a step the kernels keep as many more taps as the step is larger: those steps are
// most of what the sinc plays, and what they fold back stays 47 dB down and more.
constexpr int32_t kSincTaps = 12;
constexpr double kKaiserBeta = 10.0;
constexpr double kCheapBand = 2.0;
// Above that a kernel passes the output's band below 15 kHz and stops from 29.1 kHz, where a tone would
// fold back below 15 kHz: at a step of b that is 0.34 / b to 0.66 / b of the stored rate. A Kaiser
// window of beta 8.4 takes the stopband 85 dB down over that transition with about 16.8 taps a frame of
// step (its width is 77 / (2.285 · 2π · 0.32 / b) taps).
constexpr double kFoldingKaiserBeta = 8.4;
constexpr double kFoldingTapsPerStep = 16.8;
// The bands of steps, in frames a step: each band's kernel serves the steps up to its own, so that the
// cutoff is never above the output's half rate, and the bands lie close enough (a quarter apart and
// less) that 10 kHz stays within a decibel at a band's lowest step. Steps past the last band, rare,
// take its kernel.
constexpr std::array<double, 20> kSincBands = {1.0, 1.25, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0, 5.0, 6.0,
                                               7.0, 8.0, 10.0, 12.0, 14.0, 16.0, 20.0, 24.0, 28.0, 32.0};
// Rows of weights a frame: 2048, fewer for the widest kernels, whose bands hold lower frequencies of the
// stored rate, so that the error of reading a row for its part of a frame stays 84 dB below a tone of
// 15 kHz at every band (2048 rows would take 14 MB for those kernels alone).
int32_t SincPhaseBits(double band) { return band <= 8 ? kFractionBits : band <= 16 ? kFractionBits - 1 : kFractionBits - 2; }

// The taps of a band's kernel, a multiple of 4.
constexpr int32_t SincTaps(double band) {
    const double wanted = band > kCheapBand ? kFoldingTapsPerStep * band + 1 : kSincTaps * band;
    const int32_t whole = int32_t(wanted) + (double(int32_t(wanted)) < wanted ? 1 : 0);
    return (whole + 3) / 4 * 4;
}
static_assert(SincTaps(kSincBands.back()) <= kMostKernelTaps, "the widest kernel fits what the mixer gathers");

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

// The Kaiser window I0(beta · √(1 - t²)) / I0(beta) as a function of t² in 0..1, on points close
// enough that the line between two of them is within 1e-7 of it: the weights of the widest kernels,
// more than a million, need no series of their own.
class KaiserWindow {
public:
    explicit KaiserWindow(double beta) : values(kPoints + 1) {
        const double scale = 1 / BesselI0(beta);
        for (int32_t i = 0; i <= kPoints; ++i) values[size_t(i)] = BesselI0(beta * std::sqrt(1 - double(i) / kPoints)) * scale;
    }

    double operator()(double tSquared) const {
        const double at = std::clamp(tSquared, 0.0, 1.0) * kPoints;
        const int32_t i = std::min(int32_t(at), kPoints - 1);
        return values[size_t(i)] + (values[size_t(i) + 1] - values[size_t(i)]) * (at - i);
    }

private:
    static constexpr int32_t kPoints = 8192;
    std::vector<double> values;
};

// One kernel's weights. Each row is scaled so that it sums to 1: a constant reads as itself at every
// fraction.
class KernelTable {
public:
    KernelTable(int32_t taps, int32_t first, int32_t phaseBits = kPhaseBits)
        : phases(1 << phaseBits), weights(size_t(taps) << phaseBits) {
        kernel.taps = taps;
        kernel.first = first;
        kernel.phaseBits = phaseBits;
        kernel.weights = weights.data();
    }
    // The kernel points into the weights, which a move keeps where they are and a copy would not.
    KernelTable(const KernelTable&) = delete;
    KernelTable(KernelTable&&) = default;

    // Row by row from weight(offset of the tap from the position, in frames).
    template <class Weight>
    void Fill(Weight weight) {
        std::vector<double> row(size_t(kernel.taps));
        for (int32_t phase = 0; phase < phases; ++phase) {
            const double fraction = double(phase) / phases;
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
    int32_t phases;

private:
    std::vector<float> weights;
};

// The two windows, each made once for the bands that take it: its points cost more than a narrow band's
// weights.
const KaiserWindow& CheapWindow() {
    static const KaiserWindow window(kKaiserBeta);
    return window;
}

const KaiserWindow& FoldingWindow() {
    static const KaiserWindow window(kFoldingKaiserBeta);
    return window;
}

// A windowed sinc for the band of steps up to `band` frames a step: cutoff at half the stored rate
// divided by the band, a Kaiser window as wide as the taps. The sine of each tap comes from the sines
// and cosines of the tap's whole offset and of the fraction, so that a row needs none of its own; and
// the kernel is even, so the row of fraction 1 - f is that of f backwards.
KernelTable SincTable(double band) {
    const int32_t taps = SincTaps(band);
    const KaiserWindow& window = band > kCheapBand ? FoldingWindow() : CheapWindow();
    KernelTable table(taps, 1 - taps / 2, SincPhaseBits(band));
    const int32_t phases = table.phases;
    const double halfWidth = taps / 2.0;
    const double angle = 2 * kPi * (0.5 / band);  // radians a frame at the cutoff
    const size_t count = static_cast<size_t>(taps);
    std::vector<double> sinOfTap(count), cosOfTap(count), row(count);
    for (int32_t k = 0; k < taps; ++k) {
        sinOfTap[size_t(k)] = std::sin(angle * (table.kernel.first + k));
        cosOfTap[size_t(k)] = std::cos(angle * (table.kernel.first + k));
    }
    for (int32_t phase = 0; phase <= phases / 2; ++phase) {
        const double fraction = double(phase) / phases;
        const double sinOfFraction = std::sin(angle * fraction), cosOfFraction = std::cos(angle * fraction);
        for (int32_t k = 0; k < taps; ++k) {
            const double x = table.kernel.first + k - fraction;
            const double t = x / halfWidth;
            // sin(angle · x) from the angle of the tap less that of the fraction.
            const double sine = sinOfTap[size_t(k)] * cosOfFraction - cosOfTap[size_t(k)] * sinOfFraction;
            row[size_t(k)] = (x == 0 ? 1.0 : sine / (angle * x)) * window(t * t);
        }
        table.Store(phase, row);
        if (phase > 0) table.Store(phases - phase, std::vector<double>(row.rbegin(), row.rend()));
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

// The sinc's kernels, each band's built when a voice first steps in it: most songs play their samples
// near their own rates, and the narrow bands they need take a fraction of a millisecond where all
// twenty would take tens. After that a kernel is one atomic read away, for every thread; two threads
// that ask for a new band at once each build it, and the first to store its table keeps it.
class SincKernels {
public:
    SincKernels() = default;
    SincKernels(const SincKernels&) = delete;
    SincKernels& operator=(const SincKernels&) = delete;
    ~SincKernels() {
        for (std::atomic<const KernelTable*>& table : built) delete table.load(std::memory_order_acquire);
    }

    const InterpolationKernel& For(size_t band) {
        const KernelTable* table = built[band].load(std::memory_order_acquire);
        if (table == nullptr) {
            auto made = std::make_unique<const KernelTable>(SincTable(kSincBands[band]));
            if (built[band].compare_exchange_strong(table, made.get(), std::memory_order_acq_rel))
                table = made.release();
        }
        return table->kernel;
    }

private:
    std::array<std::atomic<const KernelTable*>, kSincBands.size()> built{};
};

SincKernels& Sinc() {
    static SincKernels kernels;
    return kernels;
}

}  // namespace

const InterpolationKernel& KernelFor(Interpolation interpolation, double framesPerStep) {
    switch (interpolation) {
        case Interpolation::Nearest: return NearestTable().kernel;
        case Interpolation::Linear: return LinearTable().kernel;
        case Interpolation::Cubic: return CubicTable().kernel;
        case Interpolation::Sinc: break;
    }
    size_t band = 0;
    while (band + 1 < kSincBands.size() && framesPerStep > kSincBands[band]) ++band;
    return Sinc().For(band);
}

void PrepareInterpolationKernel(Interpolation interpolation) { KernelFor(interpolation, 0); }

void PrepareEveryInterpolationKernel(Interpolation interpolation) {
    if (interpolation != Interpolation::Sinc) return PrepareInterpolationKernel(interpolation);
    for (size_t band = 0; band < kSincBands.size(); ++band) Sinc().For(band);
}
