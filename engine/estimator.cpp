#include "estimator.h"

#include "rounding.h"

#include <cmath>

// Every formula below is written operation by operation in the order that fixes its
// rounding; engine/CMakeLists.txt forbids fused multiply-adds so the compiler keeps it.

void Estimator::insertstimulus(double stim, int resp) {
    if (nrstimulus >= kCapacity)
        return;
    ++nrstimulus;
    thevariable2[static_cast<std::size_t>(nrstimulus)] = roundHalfAway(stim);
    thevariable1[static_cast<std::size_t>(nrstimulus)] = static_cast<double>(resp);
}

void Estimator::startBestPest(double lo, double hi) {
    insertstimulus(lo, 0);
    insertstimulus(hi, 1);
}

// Old entries stay in the arrays; they lie above nrstimulus and are never read.
void Estimator::clear() {
    nrstimulus = 0;
}

double Estimator::fixlog(double x) {
    if (x < 1e-100)
        return -12000.0;
    return std::log(x);
}

double Estimator::CummGauss(double x, double mu, double s) {
    if (s < 1e-10)
        return x < mu ? 0.0 : 1.0;
    const double z = (x - mu) / (std::sqrt(2.0) * s);
    const double a = std::fabs(z);
    if (a > 50.0)
        return z > 0.0 ? 1.0 : 0.0;
    // erfc(a) by the ten-coefficient Chebyshev fit; its value at 0 (0.499999985 for the
    // distribution function) is part of the tool's behaviour, so no exact erfc here.
    const double u = 1.0 / (1.0 + 0.5 * a);
    // clang-format off
    const double q = (-a * a - 1.26551223) +
        u * (1.00002368 + u * (0.37409196 + u * (0.09678418 + u * (-0.18628806 +
        u * (0.27886807 + u * (-1.13520398 + u * (1.48851587 + u * (-0.82215223 +
        u * 0.17087277))))))));
    // clang-format on
    const double c = u * std::exp(q);
    const double e = z >= 0.0 ? c : 2.0 - c;
    return 0.5 * (2.0 - e);
}

double Estimator::final(double t) {
    const double sigma = (relsigmafinal * t) / 100.0;
    double sum = 0.0;
    for (int i = 1; i <= nrstimulus; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const double p = CummGauss(t, thevariable2[k], sigma);
        if (thevariable1[k] == 1.0)
            sum += fixlog(1.0 - p);
        else
            sum += fixlog(p);
        yieldOnce();
    }
    return -sum;
}

double Estimator::BrentMethod(double ax, double /*bx*/, double /*cx*/, double /*tol*/, double& xmin) {
    double best = ax;
    double fbest = final(ax);
    for (int k = 1; k <= 200; ++k) {
        const double x = ax + 0.01 * k;
        const double f = final(x);
        if (f < fbest) {
            fbest = f;
            best = x;
        }
        yieldOnce();
    }
    xmin = best;
    return fbest;
}

double Estimator::finalThreshold(double relsigma) {
    relsigmafinal = relsigma;
    double fmin = 1e38;
    int imin = 0;
    int ilast = 0;
    for (int i = 1; i <= 100; ++i) {
        const double f = final(i);
        if (std::fabs(f - fmin) < 1e-7) {
            ilast = i;
        } else if (f < fmin) {
            fmin = f;
            imin = ilast = i;
        }
        yieldOnce();
    }
    // Only a likelihood that is NaN at every candidate (a NaN spread or a NaN output
    // put into the list by a caller) leaves imin at 0; the grid around it would then
    // answer -1, outside the range the callers rely on. Such a scan has no minimum,
    // so it is treated as flat over the whole range.
    if (imin == 0)
        return (1 + 100) / 2.0;
    if (imin != ilast)
        return (imin + ilast) / 2.0;
    double x = 0.0;
    BrentMethod(imin - 1, imin, imin + 1, 1e-7, x);
    return x;
}
