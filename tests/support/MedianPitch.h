#pragma once
// The pitch of a voice: autocorrelation over voiced 40 ms windows (60 to 400 Hz), their median.
// Enough to tell voices and speaking styles apart, which differ by tens of hertz.

#include <algorithm>
#include <cmath>
#include <vector>

namespace companion::test {

inline double MedianPitch(const std::vector<float>& s, int rate) {
    const int window = rate / 25;
    std::vector<double> found;
    for (std::size_t start = 0; start + 2 * static_cast<std::size_t>(window) < s.size(); start += window) {
        double energy = 0.0;
        for (int i = 0; i < window; ++i) energy += s[start + i] * s[start + i];
        if (energy / window < 1e-4) continue;
        double best = 0.0;
        int bestLag = 0;
        for (int lag = rate / 400; lag < rate / 60; ++lag) {
            double c = 0.0, e2 = 0.0;
            for (int i = 0; i < window; ++i) {
                c += s[start + i] * s[start + i + lag];
                e2 += s[start + i + lag] * s[start + i + lag];
            }
            c /= std::sqrt(energy * e2 + 1e-12);
            if (c > best) best = c, bestLag = lag;
        }
        if (best > 0.6) found.push_back(static_cast<double>(rate) / bestLag);
    }
    if (found.empty()) return 0.0;
    std::nth_element(found.begin(), found.begin() + static_cast<long>(found.size() / 2), found.end());
    return found[found.size() / 2];
}

}  // namespace companion::test
