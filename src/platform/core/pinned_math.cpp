#include "platform/core/pinned_math.h"

#include <cmath>
#include <cstdint>

namespace eng {

namespace {

// Taylor-like minimax coefficients of sin and cos on [-pi/4, pi/4] (those of fdlibm's kernels),
// far more precise than a float needs: the double result rounds to the float nearest the true value.
constexpr double S1 = -1.66666666666666324348e-01, S2 = 8.33333333332248946124e-03,
                 S3 = -1.98412698298579493134e-04, S4 = 2.75573137070700676789e-06,
                 S5 = -2.50507602534068634195e-08, S6 = 1.58969099521155010221e-10;
constexpr double C1 = 4.16666666666666019037e-02, C2 = -1.38888888888741095749e-03,
                 C3 = 2.48015872894767294178e-05, C4 = -2.75573143513906633035e-07,
                 C5 = 2.08757232129817482790e-09, C6 = -1.13596475577881948265e-11;

double kernelSin(double r) {
    const double z = r * r;
    return r + r * z * (S1 + z * (S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)))));
}

double kernelCos(double r) {
    const double z = r * r;
    return 1.0 - 0.5 * z + z * z * (C1 + z * (C2 + z * (C3 + z * (C4 + z * (C5 + z * C6)))));
}

/// x = r + q * pi/2 with |r| <= pi/4 (about); q's two low bits say the quadrant.
double reduce(double x, int& q) {
    constexpr double kTwoPi = 6.28318530717958647692;
    // Far out, first into one turn: fmod is exact, so this is the same everywhere.
    if (std::fabs(x) > 1048576.0) x = std::fmod(x, kTwoPi);
    constexpr double kTwoOverPi = 6.36619772367581382433e-01;
    // pi/2 as a 33-bit head and its tail: k times the head is exact for |k| < 2^20.
    constexpr double kPio2Hi = 1.57079632673412561417e+00, kPio2Lo = 6.07710050650619224932e-11;
    const double k = std::floor(x * kTwoOverPi + 0.5);
    q = int(int64_t(k) & 3);
    return (x - k * kPio2Hi) - k * kPio2Lo;
}

void sinCos(float x, float* s, float* c) {
    if (!std::isfinite(x)) {
        const float nan = x - x;
        if (s) *s = nan;
        if (c) *c = nan;
        return;
    }
    int q = 0;
    const double r = reduce(double(x), q);
    const double sr = kernelSin(r), cr = kernelCos(r);
    double sv = 0.0, cv = 0.0;
    switch (q) {
        case 0: sv = sr; cv = cr; break;
        case 1: sv = cr; cv = -sr; break;
        case 2: sv = -sr; cv = -cr; break;
        default: sv = -cr; cv = sr; break;
    }
    if (s) *s = float(sv);
    if (c) *c = float(cv);
}

}  // namespace

float pinnedSin(float x) {
    // Small angles: sin x rounds to x itself (and -0 stays -0).
    if (std::fabs(x) < 1.0e-4f) return float(kernelSin(double(x)));
    float s;
    sinCos(x, &s, nullptr);
    return s;
}

float pinnedCos(float x) {
    float c;
    sinCos(x, nullptr, &c);
    return c;
}

int pinnedMathLinked() { return 1; }

}  // namespace eng

// The C library's names, defined by the program: Box2D's calls and the game's land here. glibc
// declares them as throwing nothing, musl (the browser's) says nothing.
#ifdef __GLIBC__
#define TOPKULE_LIBM_NOTHROW noexcept
#else
#define TOPKULE_LIBM_NOTHROW
#endif
extern "C" {
float sinf(float x) TOPKULE_LIBM_NOTHROW { return eng::pinnedSin(x); }
float cosf(float x) TOPKULE_LIBM_NOTHROW { return eng::pinnedCos(x); }
void sincosf(float x, float* s, float* c) TOPKULE_LIBM_NOTHROW {
    *s = eng::pinnedSin(x);
    *c = eng::pinnedCos(x);
}
}
