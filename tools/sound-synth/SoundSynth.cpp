#include "tools/sound-synth/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = SoundSynth::kSampleRate;

// Seeded white noise in [-1, 1): a 64-bit linear congruential generator, top bits only.
class Noise {
public:
    explicit Noise(uint64_t seed) : state_(seed) {}
    double Next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state_ >> 11) / 4503599627370496.0 - 1.0;
    }

private:
    uint64_t state_;
};

size_t Samples(double seconds) {
    return static_cast<size_t>(seconds * kRate + 0.5);
}

// Coefficient of a one-pole low-pass filter with its corner at `hz`.
double LowPassCoef(double hz) {
    return 1.0 - std::exp(-2.0 * kPi * hz / kRate);
}

// Ramps both ends over `edgeMs`, so playback starts and stops without a click, then scales the
// result to kPeak.
std::vector<float> Finish(std::vector<double>& s, double edgeMs) {
    const size_t edge = std::min(s.size() / 2, Samples(edgeMs / 1000.0));
    for (size_t i = 0; i < edge; ++i) {
        const double ramp = static_cast<double>(i) / edge;
        s[i] *= ramp;
        s[s.size() - 1 - i] *= ramp;
    }
    double peak = 0;
    for (double v : s)
        peak = std::fmax(peak, std::fabs(v));
    const double gain = peak > 0 ? SoundSynth::kPeak / peak : 0;
    std::vector<float> out(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        out[i] = static_cast<float>(s[i] * gain);
    return out;
}

} // namespace

const std::vector<SoundSynth::Sound>& SoundSynth::All() {
    static const std::vector<Sound> sounds = {
        {"explosion", &SoundSynth::Explosion},
        {"fail", &SoundSynth::Fail},
        {"win", &SoundSynth::Win},
        {"click", &SoundSynth::Click},
    };
    return sounds;
}

std::vector<float> SoundSynth::Explosion() {
    const size_t n = Samples(1.3);
    std::vector<double> s(n);
    Noise noise(0x5eed0001);
    // Two one-pole stages each, so the dying burst really loses its top end.
    double crack1 = 0, crack = 0, rumble1 = 0, rumble = 0, phase = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = i / kRate;
        const double attack = std::fmin(1.0, t / 0.003);
        // The burst loses its top end as it dies, the way a blast sounds from a distance.
        const double corner = 300.0 + 5700.0 * std::exp(-t / 0.12);
        const double w = noise.Next();
        const double kc = LowPassCoef(corner);
        crack1 += kc * (w - crack1);
        crack += kc * (crack1 - crack);
        rumble1 += LowPassCoef(180.0) * (w - rumble1);
        rumble += LowPassCoef(180.0) * (rumble1 - rumble);
        const double burst = crack * attack * std::exp(-t / 0.22);
        const double tail = rumble * 3.0 * std::fmin(1.0, t / 0.02) * std::exp(-t / 0.45);
        // The thump: a sine falling from 110 Hz to 38 Hz.
        const double hz = 38.0 + 72.0 * std::exp(-t / 0.08);
        phase += 2.0 * kPi * hz / kRate;
        const double thump = std::sin(phase) * std::fmin(1.0, t / 0.004) * std::exp(-t / 0.2);
        const double mix = 0.9 * burst + 0.6 * tail + 1.1 * thump;
        s[i] = std::tanh(1.6 * mix);
    }
    return Finish(s, 8);
}

std::vector<float> SoundSynth::Fail() {
    struct Note {
        double start, length, hz;
    };
    // D4, C#4, C4 and a long B3: the falling "wah wah wah waaah".
    const Note notes[] = {
        {0.0, 0.28, 293.66}, {0.31, 0.28, 277.18}, {0.62, 0.28, 261.63}, {0.93, 0.5, 246.94}};
    const size_t n = Samples(1.45);
    std::vector<double> s(n, 0.0);
    for (size_t k = 0; k < 4; ++k) {
        const Note& note = notes[k];
        const bool last = k == 3;
        const size_t first = Samples(note.start);
        const size_t count = Samples(note.length);
        double phase = 0;
        for (size_t j = 0; j < count && first + j < n; ++j) {
            const double t = j / kRate;
            const double u = t / note.length; // 0..1 through the note
            // Pitch sags a little through each note; the last one wavers as it sinks.
            double hz = note.hz * (1.0 - 0.03 * u);
            if (last) hz *= 1.0 + 0.025 * std::sin(2.0 * kPi * 5.5 * t) * std::fmin(1.0, t / 0.1) - 0.08 * u;
            phase += 2.0 * kPi * hz / kRate;
            // The "wah": the mute opens and closes, moving the tone's brightness up and down.
            const double lift = std::sin(kPi * std::fmin(1.0, u * (last ? 1.6 : 1.15)));
            const double open = lift * lift;
            const double corner = 250.0 + 1800.0 * open * (last ? 0.85 : 1.0);
            double v = 0;
            for (int h = 1; h <= 14; ++h) {
                const double fh = hz * h;
                if (fh > 8000) break;
                v += std::sin(phase * h) / h * std::exp(-fh / corner);
            }
            const double env = std::fmin(1.0, t / 0.02) * std::fmin(1.0, (note.length - t) / 0.05) *
                               (last ? std::exp(-t / 0.9) : 1.0);
            s[first + j] += v * env;
        }
    }
    return Finish(s, 5);
}

std::vector<float> SoundSynth::Win() {
    // C5 E5 G5 C6 E6, one every 85 ms; the top note rings on.
    const double notes[] = {523.25, 659.26, 783.99, 1046.5, 1318.5};
    const double step = 0.085;
    const size_t n = Samples(1.0);
    std::vector<double> s(n, 0.0);
    for (int k = 0; k < 5; ++k) {
        const size_t first = Samples(k * step);
        const double hz = notes[k];
        const double decay = k == 4 ? 0.32 : 0.16;
        for (size_t i = first; i < n; ++i) {
            const double t = (i - first) / kRate;
            const double w = 2.0 * kPi * hz * t;
            // A bell: the fundamental, two harmonics and a slightly sharp fourth partial for sparkle.
            const double v = std::sin(w) + 0.45 * std::sin(2 * w) * std::exp(-t / 0.08) +
                             0.22 * std::sin(3 * w) * std::exp(-t / 0.05) +
                             0.12 * std::sin(4.16 * w) * std::exp(-t / 0.03);
            s[i] += v * std::fmin(1.0, t / 0.004) * std::exp(-t / decay);
        }
    }
    return Finish(s, 4);
}

std::vector<float> SoundSynth::Click() {
    // A knock on a small block of wood: three quickly damped body modes and a short noise tick.
    struct Mode {
        double hz, amp, decay;
    };
    const Mode modes[] = {{1750.0, 1.0, 0.012}, {2900.0, 0.55, 0.007}, {860.0, 0.5, 0.018}};
    const size_t n = Samples(0.09);
    std::vector<double> s(n, 0.0);
    Noise noise(0x5eed0004);
    double prev = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = i / kRate;
        double v = 0;
        for (const Mode& m : modes)
            v += m.amp * std::sin(2.0 * kPi * m.hz * t) * std::exp(-t / m.decay);
        const double w = noise.Next();
        v += 0.8 * (w - prev) * std::exp(-t / 0.0015); // high-passed, so only the tick's edge is heard
        prev = w;
        s[i] = v * std::fmin(1.0, t / 0.0005);
    }
    return Finish(s, 0.5);
}
