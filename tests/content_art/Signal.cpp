/*
 * Measures loudness, timing and tone of a sampled sound. Spans in seconds become half-open sample
 * ranges through Index, which the other methods use directly or, in Onsets, by way of Rms. The
 * samples are held by reference, so the vector must outlive the Signal and stay unchanged while it
 * is measured.
 */
#include "tests/content_art/Signal.h"

#include <algorithm>
#include <cmath>

size_t Signal::Index(double t) const {
    // Handled before the cast, because converting a negative double to size_t is undefined.
    if (t <= 0) return 0;
    // The result may equal the size, which is valid as the excluded end of a span.
    return std::min(s_.size(), static_cast<size_t>(t * rate_));
}

double Signal::Rms(double from, double to) const {
    size_t a = Index(from), b = Index(to);
    if (b <= a) return 0;
    double sum = 0;
    for (size_t i = a; i < b; ++i)
        sum += s_[i] * s_[i];
    return std::sqrt(sum / (b - a));
}

double Signal::Peak(double from, double to) const {
    double peak = 0;
    for (size_t i = Index(from), b = Index(to); i < b; ++i)
        peak = std::max(peak, std::fabs(s_[i]));
    return peak;
}

double Signal::EnergyBefore(double t) const {
    double before = 0, all = 0;
    const size_t cut = Index(t);
    for (size_t i = 0; i < s_.size(); ++i) {
        all += s_[i] * s_[i];
        if (i < cut) before += s_[i] * s_[i];
    }
    return all > 0 ? before / all : 0;
}

double Signal::Brightness(double from, double to) const {
    size_t a = Index(from), b = Index(to);
    if (b <= a + 1) return 0;
    double diff = 0, sig = 0;
    // Starts one sample late because each difference needs its predecessor; both sums then cover
    // the same samples.
    for (size_t i = a + 1; i < b; ++i) {
        diff += (s_[i] - s_[i - 1]) * (s_[i] - s_[i - 1]);
        sig += s_[i] * s_[i];
    }
    return sig > 0 ? std::sqrt(diff / sig) : 0;
}

double Signal::LowShare(double from, double to, double hz) const {
    size_t a = Index(from), b = Index(to);
    // The share of the gap to the input that the filter closes per sample: at 150 Hz and a rate of
    // 44100 about 0.021, and more for a higher cutoff.
    const double k = 1.0 - std::exp(-2.0 * M_PI * hz / rate_);
    double y = 0, low = 0, all = 0;
    for (size_t i = a; i < b; ++i) {
        y += k * (s_[i] - y);
        low += y * y;
        all += s_[i] * s_[i];
    }
    return all > 0 ? low / all : 0;
}

double Signal::DominantHz(double from, double to, double minHz, double maxHz) const {
    size_t a = Index(from), b = Index(to);
    if (b <= a + 2) return 0;
    const size_t n = b - a;
    std::vector<double> x(n);
    // The Hann window fades both ends to zero, so cutting the span out of a longer sound does not
    // smear energy over other frequencies.
    for (size_t i = 0; i < n; ++i)
        x[i] = s_[a + i] * (0.5 - 0.5 * std::cos(2.0 * M_PI * i / (n - 1)));
    double bestHz = 0, bestPower = 0;
    // Steps grow with the frequency, about 1 Hz at 200 and 5 Hz at 1000, to keep the relative
    // precision equal. minHz must be above zero, or multiplying would never move it.
    for (double hz = minHz; hz <= maxHz; hz *= 1.005) {
        // Goertzel: the power of one frequency.
        const double k = 2.0 * std::cos(2.0 * M_PI * hz / rate_);
        double s1 = 0, s2 = 0;
        for (double v : x) {
            const double s0 = v + k * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
        if (power > bestPower) bestPower = power, bestHz = hz;
    }
    return bestHz;
}

std::vector<double> Signal::Onsets(double share) const {
    const size_t frame = static_cast<size_t>(rate_ * 0.01);
    std::vector<double> env;
    // Frames do not overlap, and an incomplete one at the end is dropped.
    for (size_t i = 0; i + frame <= s_.size(); i += frame)
        env.push_back(Rms(i / rate_, (i + frame) / rate_));
    const double top = env.empty() ? 0 : *std::max_element(env.begin(), env.end());
    std::vector<double> onsets;
    bool above = false;
    for (size_t k = 0; k < env.size(); ++k) {
        const bool now = env[k] >= share * top;
        // Only the step from below to above counts, so a long note gives one onset. A loud first
        // frame counts as an onset at 0.
        if (now && !above) onsets.push_back(k * 0.01);
        above = now;
    }
    return onsets;
}
