// maths-table: the C runtime's results for the functions the engine calls,
// over a fixed spread of arguments in double and in float, one line per
// function and argument with the result's bits in hex. Built for Linux and
// for Windows, so that the end-to-end tests can tell how far the two
// runtimes' maths differ (in units in the last place).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

uint64_t bitsOf(double v) {
    uint64_t b;
    std::memcpy(&b, &v, 8);
    return b;
}

uint32_t bitsOf(float v) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}

// The arguments: a deterministic spread over the ranges the engine uses
// (angles of a few turns, magnitudes up to a few thousand).
double argument(int i, double lo, double hi) {
    uint32_t x = uint32_t(i) * 2654435761u;
    x ^= x >> 15;
    return lo + (hi - lo) * (double(x) / 4294967296.0);
}

}  // namespace

int main() {
    constexpr int count = 20000;
    for (int i = 0; i < count; ++i) {
        const double a = argument(i, -50.0, 50.0);
        const double u = argument(i, -1.0, 1.0);
        const double p = argument(i, 0.0, 4000.0);
        const double e = argument(i, -20.0, 20.0);
        const float af = float(a), uf = float(u), pf = float(p), ef = float(e);
        std::printf("sin d %016llx\n", (unsigned long long)bitsOf(std::sin(a)));
        std::printf("cos d %016llx\n", (unsigned long long)bitsOf(std::cos(a)));
        std::printf("sqrt d %016llx\n", (unsigned long long)bitsOf(std::sqrt(p)));
        std::printf("pow d %016llx\n", (unsigned long long)bitsOf(std::pow(p, u * 3)));
        std::printf("fmod d %016llx\n", (unsigned long long)bitsOf(std::fmod(a, 6.283)));
        std::printf("acos d %016llx\n", (unsigned long long)bitsOf(std::acos(u)));
        std::printf("exp d %016llx\n", (unsigned long long)bitsOf(std::exp(e)));
        std::printf("atan d %016llx\n", (unsigned long long)bitsOf(std::atan(a)));
        std::printf("sin f %08x\n", bitsOf(std::sin(af)));
        std::printf("cos f %08x\n", bitsOf(std::cos(af)));
        std::printf("sqrt f %08x\n", bitsOf(std::sqrt(pf)));
        std::printf("pow f %08x\n", bitsOf(std::pow(pf, uf * 3)));
        std::printf("acos f %08x\n", bitsOf(std::acos(uf)));
        std::printf("exp f %08x\n", bitsOf(std::exp(ef)));
        std::printf("atan f %08x\n", bitsOf(std::atan(af)));
    }
    return 0;
}
