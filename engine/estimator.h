// Maximum-likelihood (Best PEST) threshold estimator over the response list of a run.
// Plain C++, no toolkit: deterministic double arithmetic, no I/O.
#pragma once

#include <array>
#include <functional>

class Estimator {
  public:
    static constexpr int kCapacity = 1000; // entries 1..1000; element 0 unused

    // Number of entries in the list, the two seeds included.
    int nrstimulus = 0;
    // Answer of entry i: 1.0 success (MEP), 0.0 failure.
    std::array<double, kCapacity + 1> thevariable1{};
    // Stimulator output of entry i, always a whole number.
    std::array<double, kCapacity + 1> thevariable2{};
    // Relative spread (percent of the candidate threshold) of the latest estimate.
    double relsigmafinal = 0.0;

    // Appends (stim rounded half away from zero, resp). Once the list holds
    // kCapacity entries further appends are ignored and estimates use the list as it stands.
    void insertstimulus(double stim, int resp);
    // Appends the virtual failure at lo, then the virtual success at hi.
    void startBestPest(double lo, double hi);
    // Empties the list (START does this before seeding).
    void clear();

    // The maximum-likelihood threshold of the whole list, 0.0 to 101.0.
    double finalThreshold(double relsigma);
    // Negative log-likelihood of the whole list at candidate threshold t.
    double final(double t);
    // Grid search over [ax, ax + 2] in steps of 0.01; writes the best point to xmin.
    double BrentMethod(double ax, double bx, double cx, double tol, double& xmin);
    // Standard normal distribution function at (x - mu) / s, by the erfcc fit.
    double CummGauss(double x, double mu, double s);
    // Natural logarithm with a floor: -12000 below 1e-100.
    double fixlog(double x);

    // Called once per pass of each of the three loops (likelihood terms, candidate
    // scan, refinement grid). It must not change the list or start another estimate.
    void setYield(std::function<void()> yield) { yield_ = std::move(yield); }

  private:
    void yieldOnce() {
        if (yield_)
            yield_();
    }
    std::function<void()> yield_;
};
