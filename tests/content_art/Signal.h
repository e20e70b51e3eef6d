#pragma once
#include <cstddef>
#include <vector>

// Measurements of a mono signal (samples in [-1, 1]) between two times in seconds; a span
// outside the signal is cut to it. Each returns 0 for an empty span.
class Signal {
public:
    Signal(const std::vector<double>& samples, double sampleRate) : s_(samples), rate_(sampleRate) {}

    double Rms(double from, double to) const;
    double Peak(double from, double to) const;
    // Share of the whole signal's energy that lies before `t`.
    double EnergyBefore(double t) const;
    // RMS of the first difference over RMS of the signal: about 2·sin(π·f/rate) for a tone of f Hz,
    // near 1.4 for white noise. A rough brightness.
    double Brightness(double from, double to) const;
    // Share of the energy that a one-pole low-pass at `hz` lets through.
    double LowShare(double from, double to, double hz) const;
    // The strongest frequency between minHz and maxHz (power of the Hann-windowed signal, searched in
    // steps of 0.5 %): the pitch of the loudest tone sounding, even over older ones dying away.
    double DominantHz(double from, double to, double minHz, double maxHz) const;
    // Times at which the 10 ms RMS envelope rises through `share` of its maximum.
    std::vector<double> Onsets(double share) const;

private:
    size_t Index(double t) const;

    const std::vector<double>& s_;
    double rate_;
};
