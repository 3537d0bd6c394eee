#include "speech/kernels.h"

#include "speech/thread_pool.h"

#include <cblas.h>
#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

namespace qs::speech {
namespace {

// Rows of x per block when the product is split over the rows of x.
constexpr int kRowBlock = 64;
// Below this many rows of x the split goes over the output columns instead.
constexpr int kFewRows = 48;
// Output columns per block in the column split.
constexpr int kColumnGrain = 64;

__attribute__((target_clones("avx2", "default")))
void dequantizeRow(const int8_t *q, float s, int n, float *row)
{
    for (int c = 0; c < n; ++c)
        row[c] = s * float(q[c]);
}

} // namespace

__attribute__((target_clones("avx2", "default")))
float dot(const float *a, const float *b, int n)
{
    float acc[8] = {};
    int c = 0;
    for (; c + 8 <= n; c += 8)
        for (int j = 0; j < 8; ++j)
            acc[j] += a[c + j] * b[c + j];
    float s = 0;
    for (int j = 0; j < 8; ++j)
        s += acc[j];
    for (; c < n; ++c)
        s += a[c] * b[c];
    return s;
}

__attribute__((target_clones("avx2", "default")))
void addScaled(float *y, const float *x, float a, int n)
{
    for (int i = 0; i < n; ++i)
        y[i] += a * x[i];
}

namespace {

constexpr int kRowsPerPass = 8; // input rows that meet one weight row per pass

// y[i] = sum over c of w[c] * x[i][c] for m <= 8 rows of x; w is float or int8.
template <typename W>
void rowDotsPortable(const W *w, const float *x, int m, int in, float *y)
{
    for (int i = 0; i < m; ++i) {
        float acc[8] = {};
        const float *xi = x + long(i) * in;
        int c = 0;
        for (; c + 8 <= in; c += 8)
            for (int j = 0; j < 8; ++j)
                acc[j] += float(w[c + j]) * xi[c + j];
        float sum = 0;
        for (int j = 0; j < 8; ++j)
            sum += acc[j];
        for (; c < in; ++c)
            sum += float(w[c]) * xi[c];
        y[i] = sum;
    }
}

__attribute__((target("avx2,fma"))) inline __m256 load8(const float *p) { return _mm256_loadu_ps(p); }
__attribute__((target("avx2,fma"))) inline __m256 load8(const int8_t *p)
{
    return _mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p))));
}

__attribute__((target("avx2,fma"))) inline float horizontalSum(__m256 v)
{
    __m128 s = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    s = _mm_add_ps(s, _mm_movehl_ps(s, s));
    s = _mm_add_ss(s, _mm_shuffle_ps(s, s, 1));
    return _mm_cvtss_f32(s);
}

template <typename W>
__attribute__((target("avx2,fma"))) void rowDotsAvx2(const W *w, const float *x, int m, int in, float *y)
{
    if (m == 1) { // one row: four chains keep the multiply-adds flowing
        __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
        int c = 0;
        for (; c + 32 <= in; c += 32) {
            a0 = _mm256_fmadd_ps(load8(w + c), _mm256_loadu_ps(x + c), a0);
            a1 = _mm256_fmadd_ps(load8(w + c + 8), _mm256_loadu_ps(x + c + 8), a1);
            a2 = _mm256_fmadd_ps(load8(w + c + 16), _mm256_loadu_ps(x + c + 16), a2);
            a3 = _mm256_fmadd_ps(load8(w + c + 24), _mm256_loadu_ps(x + c + 24), a3);
        }
        for (; c + 8 <= in; c += 8)
            a0 = _mm256_fmadd_ps(load8(w + c), _mm256_loadu_ps(x + c), a0);
        float sum = horizontalSum(_mm256_add_ps(_mm256_add_ps(a0, a1), _mm256_add_ps(a2, a3)));
        for (; c < in; ++c)
            sum += float(w[c]) * x[c];
        y[0] = sum;
        return;
    }
    __m256 acc[kRowsPerPass];
    for (int i = 0; i < m; ++i)
        acc[i] = _mm256_setzero_ps();
    int c = 0;
    for (; c + 8 <= in; c += 8) {
        const __m256 wv = load8(w + c);
        for (int i = 0; i < m; ++i)
            acc[i] = _mm256_fmadd_ps(wv, _mm256_loadu_ps(x + long(i) * in + c), acc[i]);
    }
    for (int i = 0; i < m; ++i) {
        float sum = horizontalSum(acc[i]);
        for (int k = c; k < in; ++k)
            sum += float(w[k]) * x[long(i) * in + k];
        y[i] = sum;
    }
}

bool hasAvx2()
{
    static const bool yes = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return yes;
}

// Row r of the layer against up to eight rows of x, into y[i * out + r].
void weightRowDots(const Linear &layer, int r, const float *x, int m, float *y)
{
    float dots[kRowsPerPass];
    for (int i0 = 0; i0 < m; i0 += kRowsPerPass) {
        const int rows = std::min(kRowsPerPass, m - i0);
        const float *xs = x + long(i0) * layer.in;
        if (layer.quantized) {
            const int8_t *w = layer.quantized + long(r) * layer.in;
            hasAvx2() ? rowDotsAvx2(w, xs, rows, layer.in, dots) : rowDotsPortable(w, xs, rows, layer.in, dots);
            for (int i = 0; i < rows; ++i)
                dots[i] *= layer.scale[r];
        } else {
            const float *w = layer.weight + long(r) * layer.in;
            hasAvx2() ? rowDotsAvx2(w, xs, rows, layer.in, dots) : rowDotsPortable(w, xs, rows, layer.in, dots);
        }
        for (int i = 0; i < rows; ++i)
            y[long(i0 + i) * layer.out + r] = dots[i];
    }
}

} // namespace

void useSingleThreadedBlas()
{
    static std::once_flag once;
    std::call_once(once, [] { openblas_set_num_threads(1); });
}

void gemmNT(int m, int n, int k, const float *a, int lda, const float *b, int ldb, float *c, int ldc, float beta)
{
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, m, n, k, 1.0f, a, lda, b, ldb, beta, c, ldc);
}

void gemmNN(int m, int n, int k, const float *a, int lda, const float *b, int ldb, float *c, int ldc, float beta)
{
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, m, n, k, 1.0f, a, lda, b, ldb, beta, c, ldc);
}

// The BLAS library's own matrix-vector products take a shared buffer under a
// lock, which threads of our pool would queue on; these small ones are ours.
namespace {

__attribute__((target("avx2,fma"))) void gemvAvx2(int rows, int cols, const float *a, int lda, const float *x,
                                                  float *y)
{
    int r = 0;
    for (; r + 4 <= rows; r += 4) {
        const float *a0 = a + long(r) * lda, *a1 = a0 + lda, *a2 = a1 + lda, *a3 = a2 + lda;
        __m256 s0 = _mm256_setzero_ps(), s1 = s0, s2 = s0, s3 = s0;
        int c = 0;
        for (; c + 8 <= cols; c += 8) {
            const __m256 xv = _mm256_loadu_ps(x + c);
            s0 = _mm256_fmadd_ps(_mm256_loadu_ps(a0 + c), xv, s0);
            s1 = _mm256_fmadd_ps(_mm256_loadu_ps(a1 + c), xv, s1);
            s2 = _mm256_fmadd_ps(_mm256_loadu_ps(a2 + c), xv, s2);
            s3 = _mm256_fmadd_ps(_mm256_loadu_ps(a3 + c), xv, s3);
        }
        float t0 = horizontalSum(s0), t1 = horizontalSum(s1), t2 = horizontalSum(s2), t3 = horizontalSum(s3);
        for (; c < cols; ++c) {
            t0 += a0[c] * x[c];
            t1 += a1[c] * x[c];
            t2 += a2[c] * x[c];
            t3 += a3[c] * x[c];
        }
        y[r] = t0;
        y[r + 1] = t1;
        y[r + 2] = t2;
        y[r + 3] = t3;
    }
    for (; r < rows; ++r)
        rowDotsAvx2(a + long(r) * lda, x, 1, cols, y + r);
}

__attribute__((target("avx2,fma"))) void gemvTransposedAvx2(int rows, int cols, const float *a, int lda,
                                                            const float *x, float *y)
{
    constexpr int kBlock = 64; // eight vectors of the result stay in registers
    int c0 = 0;
    for (; c0 + kBlock <= cols; c0 += kBlock) {
        __m256 acc[8];
        for (auto &v : acc)
            v = _mm256_setzero_ps();
        for (int r = 0; r < rows; ++r) {
            const __m256 w = _mm256_set1_ps(x[r]);
            const float *row = a + long(r) * lda + c0;
            for (int k = 0; k < 8; ++k)
                acc[k] = _mm256_fmadd_ps(w, _mm256_loadu_ps(row + 8 * k), acc[k]);
        }
        for (int k = 0; k < 8; ++k)
            _mm256_storeu_ps(y + c0 + 8 * k, acc[k]);
    }
    if (c0 < cols) {
        std::fill(y + c0, y + cols, 0.0f);
        for (int r = 0; r < rows; ++r)
            for (int c = c0; c < cols; ++c)
                y[c] += x[r] * a[long(r) * lda + c];
    }
}

} // namespace

namespace {

bool hasF16c()
{
    static const bool yes = hasAvx2() && __builtin_cpu_supports("f16c");
    return yes;
}

uint16_t halfOf(float f)
{
    const uint32_t x = std::bit_cast<uint32_t>(f);
    const uint32_t sign = (x >> 16) & 0x8000u;
    const int32_t exp = int32_t((x >> 23) & 0xff) - 127 + 15;
    uint32_t mant = x & 0x7fffffu;
    if (((x >> 23) & 0xff) == 0xff) // infinity or not a number
        return uint16_t(sign | 0x7c00u | (mant ? 0x200u : 0u));
    if (exp >= 31)
        return uint16_t(sign | 0x7c00u);
    if (exp <= 0) {
        if (exp < -10)
            return uint16_t(sign);
        mant |= 0x800000u;
        const int shift = 14 - exp;
        uint32_t h = mant >> shift;
        const uint32_t rest = mant & ((1u << shift) - 1), half = 1u << (shift - 1);
        if (rest > half || (rest == half && (h & 1u)))
            ++h;
        return uint16_t(sign | h);
    }
    uint32_t h = (uint32_t(exp) << 10) | (mant >> 13);
    const uint32_t rest = mant & 0x1fffu;
    if (rest > 0x1000u || (rest == 0x1000u && (h & 1u)))
        ++h; // may carry into the exponent, which rounds up correctly
    return uint16_t(sign | h);
}

float floatOf(uint16_t h)
{
    const uint32_t sign = uint32_t(h & 0x8000u) << 16;
    uint32_t exp = (h >> 10) & 0x1fu, mant = h & 0x3ffu;
    if (exp == 0) {
        if (mant == 0)
            return std::bit_cast<float>(sign);
        exp = 127 - 15 + 1;
        while (!(mant & 0x400u)) {
            mant <<= 1;
            --exp;
        }
        return std::bit_cast<float>(sign | (exp << 23) | ((mant & 0x3ffu) << 13));
    }
    if (exp == 0x1f)
        return std::bit_cast<float>(sign | 0x7f800000u | (mant << 13));
    return std::bit_cast<float>(sign | ((exp + 127 - 15) << 23) | (mant << 13));
}

__attribute__((target("avx2,fma,f16c"))) void toHalfF16c(const float *x, uint16_t *out, long n)
{
    long i = 0;
    for (; i + 8 <= n; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i),
                         _mm256_cvtps_ph(_mm256_loadu_ps(x + i), _MM_FROUND_TO_NEAREST_INT));
    for (; i < n; ++i)
        out[i] = halfOf(x[i]);
}

__attribute__((target("avx2,fma,f16c"))) inline __m256 loadHalf8(const uint16_t *p)
{
    return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
}

__attribute__((target("avx2,fma,f16c"))) void gemvHalfF16c(int rows, int cols, const uint16_t *a, int lda,
                                                           const float *x, float *y)
{
    for (int r = 0; r < rows; ++r) {
        const uint16_t *row = a + long(r) * lda;
        __m256 acc0 = _mm256_setzero_ps(), acc1 = acc0;
        int c = 0;
        for (; c + 16 <= cols; c += 16) {
            acc0 = _mm256_fmadd_ps(loadHalf8(row + c), _mm256_loadu_ps(x + c), acc0);
            acc1 = _mm256_fmadd_ps(loadHalf8(row + c + 8), _mm256_loadu_ps(x + c + 8), acc1);
        }
        for (; c + 8 <= cols; c += 8)
            acc0 = _mm256_fmadd_ps(loadHalf8(row + c), _mm256_loadu_ps(x + c), acc0);
        float sum = horizontalSum(_mm256_add_ps(acc0, acc1));
        for (; c < cols; ++c)
            sum += floatOf(row[c]) * x[c];
        y[r] = sum;
    }
}

__attribute__((target("avx2,fma,f16c"))) void gemvTransposedHalfF16c(int rows, int cols, const uint16_t *a,
                                                                     int lda, const float *x, float *y)
{
    constexpr int kBlock = 64;
    int c0 = 0;
    for (; c0 + kBlock <= cols; c0 += kBlock) {
        __m256 acc[8];
        for (auto &v : acc)
            v = _mm256_setzero_ps();
        for (int r = 0; r < rows; ++r) {
            const __m256 w = _mm256_set1_ps(x[r]);
            const uint16_t *row = a + long(r) * lda + c0;
            for (int k = 0; k < 8; ++k)
                acc[k] = _mm256_fmadd_ps(w, loadHalf8(row + 8 * k), acc[k]);
        }
        for (int k = 0; k < 8; ++k)
            _mm256_storeu_ps(y + c0 + 8 * k, acc[k]);
    }
    if (c0 < cols) {
        std::fill(y + c0, y + cols, 0.0f);
        for (int r = 0; r < rows; ++r)
            for (int c = c0; c < cols; ++c)
                y[c] += x[r] * floatOf(a[long(r) * lda + c]);
    }
}

} // namespace

void toHalf(const float *x, uint16_t *out, long n)
{
    if (hasF16c()) {
        toHalfF16c(x, out, n);
        return;
    }
    for (long i = 0; i < n; ++i)
        out[i] = halfOf(x[i]);
}

void fromHalfRows(const uint16_t *a, int rows, int cols, int lda, float *out)
{
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            out[long(r) * cols + c] = floatOf(a[long(r) * lda + c]);
}

void gemvHalf(int rows, int cols, const uint16_t *a, int lda, const float *x, float *y)
{
    if (hasF16c()) {
        gemvHalfF16c(rows, cols, a, lda, x, y);
        return;
    }
    for (int r = 0; r < rows; ++r) {
        float sum = 0;
        for (int c = 0; c < cols; ++c)
            sum += floatOf(a[long(r) * lda + c]) * x[c];
        y[r] = sum;
    }
}

void gemvTransposedHalf(int rows, int cols, const uint16_t *a, int lda, const float *x, float *y)
{
    if (hasF16c()) {
        gemvTransposedHalfF16c(rows, cols, a, lda, x, y);
        return;
    }
    std::fill(y, y + cols, 0.0f);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            y[c] += x[r] * floatOf(a[long(r) * lda + c]);
}

void gemv(int rows, int cols, const float *a, int lda, const float *x, float *y)
{
    if (hasAvx2()) {
        gemvAvx2(rows, cols, a, lda, x, y);
        return;
    }
    for (int r = 0; r < rows; ++r)
        y[r] = dot(a + long(r) * lda, x, cols);
}

void gemvTransposed(int rows, int cols, const float *a, int lda, const float *x, float *y)
{
    if (hasAvx2()) {
        gemvTransposedAvx2(rows, cols, a, lda, x, y);
        return;
    }
    std::fill(y, y + cols, 0.0f);
    for (int r = 0; r < rows; ++r)
        addScaled(y, a + long(r) * lda, x[r], cols);
}

void weightRow(const Linear &layer, int r, float *row)
{
    if (layer.quantized)
        dequantizeRow(layer.quantized + long(r) * layer.in, layer.scale[r], layer.in, row);
    else
        std::copy_n(layer.weight + long(r) * layer.in, layer.in, row);
}

void linear(ThreadPool &pool, const Linear &layer, const float *x, int m, float *y)
{
    const int in = layer.in, out = layer.out;
    if (m <= 0)
        return;
    if (m >= kFewRows) {
        const float *w = layer.weight;
        std::vector<float> expanded;
        if (layer.quantized) {
            expanded.resize(size_t(out) * in);
            pool.parallelRanges(out, 64, [&](int b, int e) {
                for (int r = b; r < e; ++r)
                    dequantizeRow(layer.quantized + long(r) * in, layer.scale[r], in, expanded.data() + long(r) * in);
            });
            w = expanded.data();
        }
        // Tiles of rows and columns, so that each task packs only part of each operand.
        const int rowTiles = std::max(1, std::min((m + kRowBlock - 1) / kRowBlock, (pool.size() + 1) / 2));
        const int colTiles = std::max(1, std::min((out + kColumnGrain - 1) / kColumnGrain,
                                                  (2 * pool.size() + rowTiles - 1) / rowTiles));
        const int rowsPer = (m + rowTiles - 1) / rowTiles;
        const int colsPer = ((out + colTiles - 1) / colTiles + 15) / 16 * 16;
        pool.parallelFor(rowTiles * colTiles, [&](int task) {
            const int r0 = (task / colTiles) * rowsPer, c0 = (task % colTiles) * colsPer;
            const int rows = std::min(rowsPer, m - r0), cols = std::min(colsPer, out - c0);
            if (rows <= 0 || cols <= 0)
                return;
            gemmNT(rows, cols, in, x + long(r0) * in, in, w + long(c0) * in, in, y + long(r0) * out + c0, out);
            if (layer.bias)
                for (int r = 0; r < rows; ++r) {
                    float *yr = y + long(r0 + r) * out + c0;
                    for (int c = 0; c < cols; ++c)
                        yr[c] += layer.bias[c0 + c];
                }
        });
        return;
    }
    pool.parallelRanges(out, kColumnGrain, [&](int b, int e) {
        // A few rows: each weight row is read once and meets every input row in cache.
        for (int r = b; r < e; ++r)
            weightRowDots(layer, r, x, m, y);
        if (layer.bias)
            for (int i = 0; i < m; ++i)
                for (int c = b; c < e; ++c)
                    y[long(i) * out + c] += layer.bias[c];
    });
}

void layerNorm(const float *x, int m, int d, const float *gamma, const float *beta, float *y)
{
    constexpr double kEpsilon = 1e-5;
    for (int r = 0; r < m; ++r) {
        const float *xr = x + long(r) * d;
        float *yr = y + long(r) * d;
        double mean = 0;
        for (int c = 0; c < d; ++c)
            mean += xr[c];
        mean /= d;
        double var = 0;
        for (int c = 0; c < d; ++c)
            var += (xr[c] - mean) * (xr[c] - mean);
        var /= d;
        const float inv = float(1.0 / std::sqrt(var + kEpsilon));
        for (int c = 0; c < d; ++c)
            yr[c] = (float(xr[c] - mean) * inv) * gamma[c] + beta[c];
    }
}

void gelu(float *x, long n)
{
    constexpr float kInvSqrt2 = 0.70710678118654752f;
    for (long i = 0; i < n; ++i)
        x[i] = 0.5f * x[i] * (1.0f + std::erf(x[i] * kInvSqrt2));
}

// e^(x[i] - shift) for every i, written so the compiler vectorises it: 2^k from
// the exponent bits times a degree-6 polynomial of 2^f for |f| <= 0.5
// (relative error about 2e-7). Inputs more than 87 below the shift give 0.
__attribute__((target_clones("avx2", "default")))
float shiftedExpSum(float *x, int n, float shift)
{
    constexpr float kLog2e = 1.44269504088896341f;
    constexpr float kLowest = -126.0f;
    for (int i = 0; i < n; ++i) {
        const float raw = (x[i] - shift) * kLog2e;
        const float t = raw > kLowest ? raw : kLowest;
        // Rounding by truncation of a positive value: t >= -126 keeps it positive.
        const int32_t ki = int32_t(t + 128.5f) - 128;
        const float k = float(ki);
        const float f = (t - k) * 0.69314718055994531f;
        float p = 1.0f / 720.0f;
        p = p * f + 1.0f / 120.0f;
        p = p * f + 1.0f / 24.0f;
        p = p * f + 1.0f / 6.0f;
        p = p * f + 0.5f;
        p = p * f + 1.0f;
        p = p * f + 1.0f;
        const int32_t bits = (ki + 127) << 23;
        const float scale = std::bit_cast<float>(bits);
        const float keep = t > kLowest ? 1.0f : 0.0f;
        x[i] = p * scale * keep;
    }
    // Eight partial sums, since a float sum in order does not vectorise.
    float acc[8] = {};
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int j = 0; j < 8; ++j)
            acc[j] += x[i + j];
    float sum = 0;
    for (int j = 0; j < 8; ++j)
        sum += acc[j];
    for (; i < n; ++i)
        sum += x[i];
    return sum;
}

__attribute__((target_clones("avx2", "default")))
float maxOf(const float *x, int n)
{
    float acc[8];
    std::fill_n(acc, 8, -std::numeric_limits<float>::infinity());
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int j = 0; j < 8; ++j)
            acc[j] = acc[j] > x[i + j] ? acc[j] : x[i + j];
    float mx = -std::numeric_limits<float>::infinity();
    for (int j = 0; j < 8; ++j)
        mx = std::max(mx, acc[j]);
    for (; i < n; ++i)
        mx = std::max(mx, x[i]);
    return mx;
}

void softmax(float *x, int n)
{
    const float mx = maxOf(x, n);
    if (!std::isfinite(mx)) {
        std::fill_n(x, n, 0.0f);
        return;
    }
    const float inv = 1.0f / shiftedExpSum(x, n, mx);
    for (int i = 0; i < n; ++i)
        x[i] *= inv;
}

void logSoftmax(const float *x, int n, float *out)
{
    float mx = -std::numeric_limits<float>::infinity();
    for (int i = 0; i < n; ++i)
        mx = std::max(mx, x[i]);
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += std::exp(double(x[i]) - mx);
    const float lse = float(mx + std::log(sum));
    for (int i = 0; i < n; ++i)
        out[i] = x[i] - lse;
}

} // namespace qs::speech
