#include "speech/kernels.h"

#include "speech/thread_pool.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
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
        if (!layer.quantized) {
            gemmNT(m, e - b, in, x, in, layer.weight + long(b) * in, in, y + b, out);
        } else {
            std::vector<float> row(in);
            for (int r = b; r < e; ++r) {
                dequantizeRow(layer.quantized + long(r) * in, layer.scale[r], in, row.data());
                for (int i = 0; i < m; ++i)
                    y[long(i) * out + r] = dot(row.data(), x + long(i) * in, in);
            }
        }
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

void softmax(float *x, int n)
{
    float mx = -std::numeric_limits<float>::infinity();
    for (int i = 0; i < n; ++i)
        mx = std::max(mx, x[i]);
    if (!std::isfinite(mx)) {
        std::fill_n(x, n, 0.0f);
        return;
    }
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        x[i] = std::exp(x[i] - mx);
        sum += x[i];
    }
    const float inv = float(1.0 / sum);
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
