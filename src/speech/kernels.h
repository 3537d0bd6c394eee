#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>

namespace qs::speech {

class ThreadPool;

// A fully connected layer y = x W^T + b with W of out rows and in columns,
// kept either as 32-bit floats or as 8-bit integers with one scale per row.
struct Linear {
    int in = 0;
    int out = 0;
    const float *weight = nullptr;  // out x in, when float
    const int8_t *quantized = nullptr; // out x in, when 8-bit
    const float *scale = nullptr;   // out, with quantized: W[r][c] = scale[r] * quantized[r][c]
    const float *bias = nullptr;    // out, or none
};

enum class Activation { None, Gelu };

// Writes rows [begin, end) of a product's input.
using RowMaker = std::function<void(int begin, int end)>;

// y (m x out) = act(x (m x in) W^T + b), split over the pool; BLAS runs single-threaded inside.
// With 8-bit weights and many rows, x is quantised to 8 bits per row as well.
// With makeRows, the rows of x are first made by it, over the pool; with 8-bit
// weights in the same parallel step as their quantisation.
void linear(ThreadPool &pool, const Linear &layer, const float *x, int m, float *y,
            Activation act = Activation::None, const RowMaker &makeRows = {});

// Several layers over the same input x (m x in): y = x W^T + b for each. With
// a few rows of x, all their outputs are one parallel step. makeRows as for linear.
struct LinearTarget {
    const Linear *layer;
    float *y;
};
void linearGroup(ThreadPool &pool, std::initializer_list<LinearTarget> targets, const float *x, int m,
                 const RowMaker &makeRows = {});

// Row r of W as floats into row (in values).
void weightRow(const Linear &layer, int r, float *row);

// Per-row layer normalisation with epsilon 1e-5.
void layerNorm(const float *x, int m, int d, const float *gamma, const float *beta, float *y);

// GELU (the erf form) in place, within 1e-6 of the exact value.
void gelu(float *x, long n);

// Softmax of n values in place; returns nothing, -inf entries become 0.
void softmax(float *x, int n);
// The same, giving the largest value and the sum of exp(x - max) before the division
// (a sum of 0 when no value is finite).
void softmax(float *x, int n, float &max, float &sum);

// Log-softmax of n values into out.
void logSoftmax(const float *x, int n, float *out);

// C (m x n) = alpha A (m x k) B^T + beta C, with B of n rows and k columns; single-threaded.
void gemmNT(int m, int n, int k, const float *a, int lda, const float *b, int ldb, float *c, int ldc,
            float beta = 0.0f, float alpha = 1.0f);
// C (m x n) = A (m x k) B, with B of k rows and n columns; single-threaded.
void gemmNN(int m, int n, int k, const float *a, int lda, const float *b, int ldb, float *c, int ldc,
            float beta = 0.0f);

// y (rows) = A x for A of rows x cols with row stride lda; on the calling thread.
void gemv(int rows, int cols, const float *a, int lda, const float *x, float *y);
// y (cols) = A^T x for A of rows x cols with row stride lda; on the calling thread.
void gemvTransposed(int rows, int cols, const float *a, int lda, const float *x, float *y);

// Half-precision (IEEE binary16) storage: conversions and the two products above.
void toHalf(const float *x, uint16_t *out, long n);
void fromHalfRows(const uint16_t *a, int rows, int cols, int lda, float *out); // out: rows x cols, packed
void gemvHalf(int rows, int cols, const uint16_t *a, int lda, const float *x, float *y);
void gemvTransposedHalf(int rows, int cols, const uint16_t *a, int lda, const float *x, float *y);

// Sum of a[i] * b[i].
float dot(const float *a, const float *b, int n);
// y[i] += a * x[i].
void addScaled(float *y, const float *x, float a, int n);

// Makes the BLAS library run on the calling thread only.
void useSingleThreadedBlas();

} // namespace qs::speech
