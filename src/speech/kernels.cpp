/*
 * Does the arithmetic behind the speech code: dense layers with float or 8-bit weights,
 * matrix-vector products on float and half-precision data, layer norm, GELU and softmax. linear
 * and linearGroup pick a path by row count, weight type and processor: many rows with 8-bit
 * weights go through quantizeInput, int8Plan and int8Task, many rows otherwise through tiled BLAS
 * calls, and few rows through fewRowsRange and weightRowDots. Functions marked for AVX2, FMA or
 * F16C must be reached through hasAvx2 or hasF16c, since other processors cannot run them.
 * Matrices are row-major, and threads write disjoint parts of y. Between calls, the 8-bit path
 * keeps a product counter and a packed block of weights in each thread.
 */
#include "speech/kernels.h"

#include "speech/thread_pool.h"

#include <cblas.h>
#include <immintrin.h>

#include <algorithm>
#include <atomic>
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
// Tasks per thread in a long product, claimed one by one: threads the system
// holds back simply take fewer of them.
constexpr int kPiecesPerThread = 16;

// The compiler builds one AVX2 and one plain version of this loop, and the right one is picked at
// run time. One scale covers the whole weight row.
__attribute__((target_clones("avx2", "default")))
void dequantizeRow(const int8_t *q, float s, int n, float *row)
{
    for (int c = 0; c < n; ++c)
        row[c] = s * float(q[c]);
}

} // namespace

// Eight separate partial sums let the compiler use one vector register without reordering float
// additions, which it may not do by itself. With n = 19 the blocks cover 0 to 15 and the last loop
// adds 16 to 18.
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

// Adds to what y already holds, so a caller that wants a plain product must clear y first, as
// gemvTransposed does. With a = 1 it serves to add a bias.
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
        // The index is widened to long before the multiplication, so the offset of a late row in a
        // big matrix is not computed in int.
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
// Loads exactly eight bytes, so the last full group of a row does not read past it. The bytes are
// sign-extended to 32 bits and then converted, which lets the templates below treat int8 weights
// as floats.
__attribute__((target("avx2,fma"))) inline __m256 load8(const int8_t *p)
{
    return _mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p))));
}

// Folds the vector in halves: for lanes 1 to 8 the first addition gives 6, 8, 10, 12, the second
// leaves 16 and 20 in the two low lanes, and the last gives 36.
__attribute__((target("avx2,fma"))) inline float horizontalSum(__m256 v)
{
    __m128 s = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    s = _mm_add_ps(s, _mm_movehl_ps(s, s));
    s = _mm_add_ss(s, _mm_shuffle_ps(s, s, 1));
    return _mm_cvtss_f32(s);
}

// Takes one weight row against m rows of x that lie in elements apart. m may not exceed
// kRowsPerPass, the size of the accumulator array; weightRowDots cuts its input to fit.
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
        // The four chains are joined only here, after the loop for leftover groups of eight has
        // added to a0.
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
        // Each group of weights is loaded, and for int8 converted, once and then used for all m
        // rows; this sharing is the gain over m separate dot products.
        const __m256 wv = load8(w + c);
        for (int i = 0; i < m; ++i)
            acc[i] = _mm256_fmadd_ps(wv, _mm256_loadu_ps(x + long(i) * in + c), acc[i]);
    }
    for (int i = 0; i < m; ++i) {
        float sum = horizontalSum(acc[i]);
        // c still marks the end of the whole vectors, so every row finishes its own tail from the
        // same column.
        for (int k = c; k < in; ++k)
            sum += float(w[k]) * x[long(i) * in + k];
        y[i] = sum;
    }
}

// Both features are tested because the fast functions are compiled for AVX2 and FMA together. The
// static keeps the answer, so the processor is asked once and later calls just read it.
bool hasAvx2()
{
    static const bool yes = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return yes;
}

// Row r of the layer against up to eight rows of x, into y[i * out + r].
void weightRowDots(const Linear &layer, int r, const float *x, int m, float *y)
{
    float dots[kRowsPerPass];
    // m = 20 is handled as passes of 8, 8 and 4 rows, so dots never holds more than eight results.
    for (int i0 = 0; i0 < m; i0 += kRowsPerPass) {
        const int rows = std::min(kRowsPerPass, m - i0);
        const float *xs = x + long(i0) * layer.in;
        if (layer.quantized) {
            const int8_t *w = layer.quantized + long(r) * layer.in;
            hasAvx2() ? rowDotsAvx2(w, xs, rows, layer.in, dots) : rowDotsPortable(w, xs, rows, layer.in, dots);
            // All weights of row r share one scale, so it can be applied once to the finished sum
            // instead of to each weight.
            for (int i = 0; i < rows; ++i)
                dots[i] *= layer.scale[r];
        } else {
            const float *w = layer.weight + long(r) * layer.in;
            hasAvx2() ? rowDotsAvx2(w, xs, rows, layer.in, dots) : rowDotsPortable(w, xs, rows, layer.in, dots);
        }
        // The results belong to one output column, so they are written out elements apart. Calls
        // for different r therefore touch different elements of y.
        for (int i = 0; i < rows; ++i)
            y[long(i0 + i) * layer.out + r] = dots[i];
    }
}

} // namespace

// Tasks of the thread pool call BLAS themselves, so BLAS threads on top would compete with the
// pool for the same cores. The once flag makes repeated or concurrent calls harmless.
void useSingleThreadedBlas()
{
    static std::once_flag once;
    std::call_once(once, [] { openblas_set_num_threads(1); });
}

// Computes c = alpha * a * b^T + beta * c with a of m x k, b of n x k and c of m x n. Weights
// stored one output per row can be passed as b unchanged, and a run of output columns is just a
// run of rows of b.
void gemmNT(int m, int n, int k, const float *a, int lda, const float *b, int ldb, float *c, int ldc, float beta,
            float alpha)
{
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

// Here b is k x n and not transposed, and alpha is fixed at 1. The strides lda, ldb and ldc count
// floats from one row to the next and may exceed the row length.
void gemmNN(int m, int n, int k, const float *a, int lda, const float *b, int ldb, float *c, int ldc, float beta)
{
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, m, n, k, 1.0f, a, lda, b, ldb, beta, c, ldc);
}

// The BLAS library's own matrix-vector products take a shared buffer under a
// lock, which threads of our pool would queue on; these small ones are ours.
namespace {

// Computes y = a x, four rows at a time, so that one load of x serves four rows. y is written
// while x is still needed for later rows, so the two must not overlap.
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
        // Columns past the last whole vector are added to the four reduced sums. With cols = 20
        // the vectors cover 16 columns and this loop the last four.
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
    // Up to three rows remain. The one-row branch of rowDotsAvx2 takes them and makes up for the
    // missing parallel rows with its four chains.
    for (; r < rows; ++r)
        rowDotsAvx2(a + long(r) * lda, x, 1, cols, y + r);
}

} // namespace

namespace {

// Includes the AVX2 and FMA test because the half-precision functions are compiled for all three
// features.
bool hasF16c()
{
    static const bool yes = hasAvx2() && __builtin_cpu_supports("f16c");
    return yes;
}

// Converts a float to the 16-bit half format with ties rounded to even, working on the bits so
// that it needs no special instruction.
uint16_t halfOf(float f)
{
    const uint32_t x = std::bit_cast<uint32_t>(f);
    const uint32_t sign = (x >> 16) & 0x8000u;
    // Moves the exponent from the float bias of 127 to the half bias of 15: 1.0 has 127 stored and
    // gets 15. The result may leave the range 1 to 30, which the branches below sort out.
    const int32_t exp = int32_t((x >> 23) & 0xff) - 127 + 15;
    uint32_t mant = x & 0x7fffffu;
    // A not-a-number stays one, but its payload is replaced by a single set bit; infinity keeps an
    // empty mantissa.
    if (((x >> 23) & 0xff) == 0xff) // infinity or not a number
        return uint16_t(sign | 0x7c00u | (mant ? 0x200u : 0u));
    // Values of 65536 and above have no finite half: 65536 is 2^16 and gives exp = 31, the
    // exponent kept for infinity.
    if (exp >= 31)
        return uint16_t(sign | 0x7c00u);
    if (exp <= 0) {
        // Below 2^-25, half of the smallest subnormal 2^-24, everything rounds to a zero that
        // keeps its sign. exp = -10 must still pass, as a value just above 2^-25 rounds up.
        if (exp < -10)
            return uint16_t(sign);
        // Subnormal halves have no implied leading one, so it is made explicit before the shift.
        // For 2^-15, exp is 0 and shift 14, and 0x800000 becomes 0x200, that is 512 steps of
        // 2^-24.
        mant |= 0x800000u;
        const int shift = 14 - exp;
        uint32_t h = mant >> shift;
        const uint32_t rest = mant & ((1u << shift) - 1), half = 1u << (shift - 1);
        if (rest > half || (rest == half && (h & 1u)))
            ++h;
        return uint16_t(sign | h);
    }
    uint32_t h = (uint32_t(exp) << 10) | (mant >> 13);
    // The 13 dropped bits decide the rounding, with 0x1000 as the exact half. 1 + 2^-11 is such a
    // tie and h is even, so it rounds down to 1.
    const uint32_t rest = mant & 0x1fffu;
    if (rest > 0x1000u || (rest == 0x1000u && (h & 1u)))
        ++h; // may carry into the exponent, which rounds up correctly
    return uint16_t(sign | h);
}

// The inverse of halfOf and exact, since a float can hold every half value.
float floatOf(uint16_t h)
{
    const uint32_t sign = uint32_t(h & 0x8000u) << 16;
    uint32_t exp = (h >> 10) & 0x1fu, mant = h & 0x3ffu;
    if (exp == 0) {
        if (mant == 0)
            return std::bit_cast<float>(sign);
        // A subnormal half becomes a normal float: the mantissa moves left until its leading one
        // reaches bit 10, and the exponent drops by one for each step. The smallest, mant = 1,
        // takes ten steps from 113 to 103, which is 2^-24. The zero test above is what keeps this
        // loop finite.
        exp = 127 - 15 + 1;
        while (!(mant & 0x400u)) {
            mant <<= 1;
            --exp;
        }
        return std::bit_cast<float>(sign | (exp << 23) | ((mant & 0x3ffu) << 13));
    }
    // Infinity and not-a-number need the top float exponent of 255; adding the bias difference to
    // 31 would turn them into ordinary numbers.
    if (exp == 0x1f)
        return std::bit_cast<float>(sign | 0x7f800000u | (mant << 13));
    return std::bit_cast<float>(sign | ((exp + 127 - 15) << 23) | (mant << 13));
}

// The tail goes through halfOf, which also rounds ties to even, so a finite value converts alike
// in the vector part and in the tail.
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

// Eight sums of eight lanes each, as one vector: y[k] = sum of the lanes of acc[k].
__attribute__((target("avx2,fma"))) inline __m256 sumsOf8(const __m256 *acc)
{
    // hadd works inside each 128-bit half, so u0 holds the low-half sums of accumulators 0 to 3
    // and then their high-half sums, and u1 the same for 4 to 7. The two permutes gather the low
    // and the high parts, and one addition completes all eight totals in order.
    const __m256 t0 = _mm256_hadd_ps(acc[0], acc[1]), t1 = _mm256_hadd_ps(acc[2], acc[3]);
    const __m256 t2 = _mm256_hadd_ps(acc[4], acc[5]), t3 = _mm256_hadd_ps(acc[6], acc[7]);
    const __m256 u0 = _mm256_hadd_ps(t0, t1), u1 = _mm256_hadd_ps(t2, t3);
    return _mm256_add_ps(_mm256_permute2f128_ps(u0, u1, 0x20), _mm256_permute2f128_ps(u0, u1, 0x31));
}

__attribute__((target("avx2,fma,f16c"))) void gemvHalfF16c(int rows, int cols, const uint16_t *a, int lda,
                                                           const float *x, float *y)
{
    int r = 0;
    // Eight rows at a time share the loads of x and one reduction (keys of a head: short rows).
    const int whole = cols / 8 * 8;
    for (; r + 8 <= rows; r += 8) {
        __m256 acc[8];
        for (auto &v : acc)
            v = _mm256_setzero_ps();
        const uint16_t *row = a + long(r) * lda;
        for (int c = 0; c < whole; c += 8) {
            const __m256 xv = _mm256_loadu_ps(x + c);
            for (int k = 0; k < 8; ++k)
                acc[k] = _mm256_fmadd_ps(loadHalf8(row + long(k) * lda + c), xv, acc[k]);
        }
        __m256 sums = sumsOf8(acc);
        // Columns past the last multiple of eight are added in memory, one row at a time. When
        // cols is a multiple of eight the sums go straight to y.
        if (whole < cols) {
            alignas(32) float tail[8];
            _mm256_store_ps(tail, sums);
            for (int k = 0; k < 8; ++k)
                for (int c = whole; c < cols; ++c)
                    tail[k] += floatOf(row[long(k) * lda + c]) * x[c];
            sums = _mm256_load_ps(tail);
        }
        _mm256_storeu_ps(y + r, sums);
    }
    // Up to seven rows are left, each with two chains of its own since there are no other rows to
    // interleave with.
    for (; r < rows; ++r) {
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

// This overload and the one for halves let the tail loop of gemvTransposedBlocks be written once
// for both element types.
float valueOf(float v)
{
    return v;
}

float valueOf(uint16_t h)
{
    return floatOf(h);
}

// Adds halves to the load8 overloads, so the type of the pointer alone selects the conversion
// inside gemvTransposedBlocks.
__attribute__((target("avx2,fma,f16c"))) inline __m256 load8(const uint16_t *p)
{
    return loadHalf8(p);
}

// y = a^T x with float or half weights. The float form uses no half-precision
// instruction, so AVX2 and FMA are all it needs of the processor.
template <typename T>
__attribute__((target("avx2,fma,f16c"))) void gemvTransposedBlocks(int rows, int cols, const T *a, int lda,
                                                                   const float *x, float *y)
{
    constexpr int kBlock = 64; // eight vectors of the result stay in registers
    int c0 = 0;
    // Each block of 64 result columns runs down all the rows before it is stored, so y is written
    // once per block instead of being loaded and stored for every row. With cols = 100 this covers
    // columns 0 to 63 and the code after it 64 to 99.
    for (; c0 + kBlock <= cols; c0 += kBlock) {
        __m256 acc[8];
        for (auto &v : acc)
            v = _mm256_setzero_ps();
        for (int r = 0; r < rows; ++r) {
            // In a transposed product each x[r] weighs the whole of row r, so it is spread over
            // all lanes.
            const __m256 w = _mm256_set1_ps(x[r]);
            const T *row = a + long(r) * lda + c0;
            for (int k = 0; k < 8; ++k)
                acc[k] = _mm256_fmadd_ps(w, load8(row + 8 * k), acc[k]);
        }
        for (int k = 0; k < 8; ++k)
            _mm256_storeu_ps(y + c0 + 8 * k, acc[k]);
    }
    if (c0 < cols) {
        // The tail accumulates directly in y, so its part is cleared first. The blocks above
        // overwrite theirs and need no clearing.
        std::fill(y + c0, y + cols, 0.0f);
        for (int r = 0; r < rows; ++r)
            for (int c = c0; c < cols; ++c)
                y[c] += x[r] * valueOf(a[long(r) * lda + c]);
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

// Unpacks to a tight matrix: rows lie lda apart in a but cols apart in out, so out needs rows *
// cols floats.
void fromHalfRows(const uint16_t *a, int rows, int cols, int lda, float *out)
{
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            out[long(r) * cols + c] = floatOf(a[long(r) * lda + c]);
}

// Computes y = a x with a stored in halves. The portable loop adds in plain column order and the
// F16C form in lanes, so the last bits of a result may differ between processors.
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

// Computes y = a^T x: x has rows values and y has cols. y is overwritten on both paths.
void gemvTransposedHalf(int rows, int cols, const uint16_t *a, int lda, const float *x, float *y)
{
    if (hasF16c()) {
        gemvTransposedBlocks(rows, cols, a, lda, x, y);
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

// The portable path goes row by row, adding x[r] times row r to y, so that a is read in memory
// order although the product is transposed.
void gemvTransposed(int rows, int cols, const float *a, int lda, const float *x, float *y)
{
    if (hasAvx2()) {
        gemvTransposedBlocks(rows, cols, a, lda, x, y);
        return;
    }
    std::fill(y, y + cols, 0.0f);
    for (int r = 0; r < rows; ++r)
        addScaled(y, a + long(r) * lda, x[r], cols);
}

// The 8-bit product for many rows: each row of x is rounded to an 11-bit
// integer with its own scale, the weights are widened to 16 bits, and
// madd sums pairs of products into 32 bits. With |x| <= 1023 and |w| <= 127 a
// row of up to 16000 values cannot overflow.
namespace {

constexpr int kPanel = 16;       // weight rows per micro-panel: two vectors of eight
constexpr int kTileRows = 6;     // rows of x per micro-tile
// The bound for overflow follows from this value: 16000 columns times 1023 times 127 is
// 2078736000, just under the 32-bit limit of 2147483647. Raising it shortens the rows that the
// sums can take.
constexpr float kInputSteps = 1023.0f;

// An input value is roughly its entry in values times the scale of its row. Rows are padded to an
// even length because the product consumes columns in pairs.
struct QuantizedInput {
    int k2 = 0;                   // row length padded to whole pairs
    std::vector<int16_t> values;  // m x k2
    std::vector<float> scales;    // m
};

// Finds the largest magnitude in the row and maps it to 1023. With a largest value of 2 the scale
// is 2 / 1023, so -2 becomes -1023 and 0.5 becomes 256 (255.75 rounded).
__attribute__((target("avx2,fma"))) void quantizeRowAvx2(const float *x, int in, int16_t *q, int k2, float *scale)
{
    __m256 mx = _mm256_setzero_ps();
    const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    int c = 0;
    for (; c + 8 <= in; c += 8)
        mx = _mm256_max_ps(mx, _mm256_and_ps(_mm256_loadu_ps(x + c), absMask));
    __m128 m4 = _mm_max_ps(_mm256_castps256_ps128(mx), _mm256_extractf128_ps(mx, 1));
    m4 = _mm_max_ps(m4, _mm_movehl_ps(m4, m4));
    m4 = _mm_max_ss(m4, _mm_shuffle_ps(m4, m4, 1));
    float top = _mm_cvtss_f32(m4);
    for (; c < in; ++c)
        top = std::max(top, std::fabs(x[c]));
    // A row of zeros (or one that is not finite) keeps a scale of 1 and rounds to what it can.
    const float s = (top > 0 && std::isfinite(top)) ? top / kInputSteps : 1.0f;
    *scale = s;
    const __m256 inv = _mm256_set1_ps(1.0f / s), lo = _mm256_set1_ps(-kInputSteps), hi = _mm256_set1_ps(kInputSteps);
    c = 0;
    for (; c + 8 <= in; c += 8) {
        // The clamp holds the bound of 1023 that the overflow limit rests on, even if rounding of
        // the inverse scale pushes the top value slightly over or the scale fell back to 1.
        const __m256 v = _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(_mm256_loadu_ps(x + c), inv), lo), hi);
        const __m256i i32 = _mm256_cvtps_epi32(v);
        // Packs the two 128-bit halves separately because the 256-bit pack would interleave them
        // and break the column order.
        _mm_storeu_si128(reinterpret_cast<__m128i *>(q + c),
                         _mm_packs_epi32(_mm256_castsi256_si128(i32), _mm256_extracti128_si256(i32, 1)));
    }
    for (; c < in; ++c)
        q[c] = int16_t(std::lrint(std::clamp(x[c] / s, -kInputSteps, kInputSteps)));
    // The padding column must be zero so that the last pair of an odd row contributes just its
    // real value.
    for (; c < k2; ++c)
        q[c] = 0;
}

QuantizedInput quantizeInput(ThreadPool &pool, const float *x, int m, int in, const RowMaker &makeRows)
{
    QuantizedInput qi;
    // Rounds up to an even length: 5 becomes 6 and 6 stays 6.
    qi.k2 = (in + 1) / 2 * 2;
    qi.values.resize(size_t(m) * qi.k2);
    qi.scales.resize(size_t(m));
    pool.parallelRanges(m, 16, [&](int b, int e) {
        // The caller's rows must be made before they are quantised. Doing both in the same task
        // means each range is read while it is still in cache, without a separate parallel step.
        if (makeRows)
            makeRows(b, e);
        for (int r = b; r < e; ++r)
            quantizeRowAvx2(x + long(r) * in, in, qi.values.data() + long(r) * qi.k2, qi.k2, &qi.scales[size_t(r)]);
    });
    return qi;
}

// Weight rows r0 .. r0 + 16 by pairs of columns: for each pair, the two values
// of rows r0 .. r0 + 7, then those of rows r0 + 8 .. r0 + 15. Rows past the end
// and columns past in are zero.
void packPanel(const Linear &layer, int r0, int k2, int16_t *panel)
{
    const int pairs = k2 / 2;
    for (int j = 0; j < kPanel; ++j) {
        const int r = r0 + j;
        // Eight rows share a vector of 16 values, two per row. Row 10 of the panel lands in the
        // second vector, lane 2, at offsets 20 and 21 of each group of 32.
        int16_t *dst = panel + (j / 8) * 16 + (j % 8) * 2;
        if (r >= layer.out) {
            for (int g = 0; g < pairs; ++g)
                dst[g * 32] = dst[g * 32 + 1] = 0;
            continue;
        }
        const int8_t *src = layer.quantized + long(r) * layer.in;
        const int whole = layer.in / 2;
        for (int g = 0; g < whole; ++g) {
            dst[g * 32] = src[2 * g];
            dst[g * 32 + 1] = src[2 * g + 1];
        }
        // An odd input length leaves one column over. For in = 5 there are two whole pairs, and
        // the third takes column 4 and a zero, so the row is not read past its end.
        if (whole < pairs) {
            dst[whole * 32] = src[2 * whole];
            dst[whole * 32 + 1] = 0;
        }
    }
}

// Two neighbouring 16-bit values in every 32-bit lane.
__attribute__((target("avx2,fma"))) inline __m256i pairOf(const int16_t *p)
{
    int32_t two;
    // memcpy reads the pair without demanding 4-byte alignment. The order matches the packed
    // weights, so in each lane madd forms x0 * w0 + x1 * w1 for one weight row.
    std::memcpy(&two, p, 4);
    return _mm256_set1_epi32(two);
}

// Rows [row0, row0 + Rows) of x against the 16 weight rows of a panel from r0 into y.
template <int Rows>
__attribute__((target("avx2,fma"))) void int8Rows(const Linear &layer, const QuantizedInput &qi, int row0,
                                                  const int16_t *panel, int r0, float *y, Activation act)
{
    // acc[i][h] holds 32-bit integer sums for row i of x, with weight rows 0 to 7 of the panel in
    // h = 0 and 8 to 15 in h = 1.
    __m256i acc[Rows][2];
    const int pairs = qi.k2 / 2;
    const int16_t *a = qi.values.data() + long(row0) * qi.k2;
    if constexpr (Rows == kTileRows) {
        // Named accumulators: the compiler keeps all twelve in registers.
        __m256i c00 = _mm256_setzero_si256(), c01 = c00, c10 = c00, c11 = c00, c20 = c00, c21 = c00, c30 = c00,
                c31 = c00, c40 = c00, c41 = c00, c50 = c00, c51 = c00;
        const long k2 = qi.k2;
        const int16_t *a0 = a, *a1 = a + k2, *a2 = a + 2 * k2, *a3 = a + 3 * k2, *a4 = a + 4 * k2, *a5 = a + 5 * k2;
        // Each step consumes two columns for six rows of x and sixteen weight rows. Twelve sums,
        // two weight vectors and one input pair take 15 of the 16 vector registers of AVX2, which
        // is what limits the tile to six rows.
        for (int g = 0; g < pairs; ++g) {
            const __m256i w0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(panel + g * 32));
            const __m256i w1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(panel + g * 32 + 16));
            __m256i xs = pairOf(a0 + 2 * g);
            c00 = _mm256_add_epi32(c00, _mm256_madd_epi16(xs, w0));
            c01 = _mm256_add_epi32(c01, _mm256_madd_epi16(xs, w1));
            xs = pairOf(a1 + 2 * g);
            c10 = _mm256_add_epi32(c10, _mm256_madd_epi16(xs, w0));
            c11 = _mm256_add_epi32(c11, _mm256_madd_epi16(xs, w1));
            xs = pairOf(a2 + 2 * g);
            c20 = _mm256_add_epi32(c20, _mm256_madd_epi16(xs, w0));
            c21 = _mm256_add_epi32(c21, _mm256_madd_epi16(xs, w1));
            xs = pairOf(a3 + 2 * g);
            c30 = _mm256_add_epi32(c30, _mm256_madd_epi16(xs, w0));
            c31 = _mm256_add_epi32(c31, _mm256_madd_epi16(xs, w1));
            xs = pairOf(a4 + 2 * g);
            c40 = _mm256_add_epi32(c40, _mm256_madd_epi16(xs, w0));
            c41 = _mm256_add_epi32(c41, _mm256_madd_epi16(xs, w1));
            xs = pairOf(a5 + 2 * g);
            c50 = _mm256_add_epi32(c50, _mm256_madd_epi16(xs, w0));
            c51 = _mm256_add_epi32(c51, _mm256_madd_epi16(xs, w1));
        }
        acc[0][0] = c00, acc[0][1] = c01, acc[1][0] = c10, acc[1][1] = c11, acc[2][0] = c20, acc[2][1] = c21;
        acc[3][0] = c30, acc[3][1] = c31, acc[4][0] = c40, acc[4][1] = c41, acc[5][0] = c50, acc[5][1] = c51;
    } else {
        // Handles the one to five rows left after the full tiles with the same arithmetic.
        for (int i = 0; i < Rows; ++i)
            acc[i][0] = acc[i][1] = _mm256_setzero_si256();
        for (int g = 0; g < pairs; ++g) {
            const __m256i w0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(panel + g * 32));
            const __m256i w1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(panel + g * 32 + 16));
            for (int i = 0; i < Rows; ++i) {
                const __m256i xs = pairOf(a + long(i) * qi.k2 + g * 2);
                acc[i][0] = _mm256_add_epi32(acc[i][0], _mm256_madd_epi16(xs, w0));
                acc[i][1] = _mm256_add_epi32(acc[i][1], _mm256_madd_epi16(xs, w1));
            }
        }
    }
    // The last panel of a layer may be partly padding: with out = 40 the panel from r0 = 32 has 8
    // real rows. Scale and bias are read for those alone, and the rest stay zero.
    const int cols = std::min(kPanel, layer.out - r0);
    alignas(32) float scale[kPanel] = {}, bias[kPanel] = {};
    for (int j = 0; j < cols; ++j) {
        scale[j] = layer.scale[r0 + j];
        bias[j] = layer.bias ? layer.bias[r0 + j] : 0.0f;
    }
    for (int i = 0; i < Rows; ++i) {
        const __m256 xs = _mm256_set1_ps(qi.scales[size_t(row0 + i)]);
        alignas(32) float out[kPanel];
        for (int h = 0; h < 2; ++h) {
            // Back to float: the integer sum times the scale of the input row times the scale of
            // the weight row, plus the bias.
            const __m256 v = _mm256_fmadd_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(acc[i][h]), xs),
                                             _mm256_load_ps(scale + 8 * h), _mm256_load_ps(bias + 8 * h));
            _mm256_store_ps(out + 8 * h, v);
        }
        if (act == Activation::Gelu)
            gelu(out, cols);
        // Copies just the real columns. Writing all sixteen would run from a partial panel into
        // the next row of y, which another task may be writing.
        std::copy_n(out, cols, y + long(row0 + i) * layer.out + r0);
    }
}

// How the 8-bit product of one layer splits into tasks over m rows of x.
struct Int8Plan {
    // The work is a grid of colBlocks by rowChunks tasks. A block is blockPanels panels, that is
    // blockRows weight rows, and a chunk is rowsPer rows of x.
    int blockPanels = 1, blockRows = kPanel, colBlocks = 1, rowChunks = 1, rowsPer = 0;
    int tasks() const { return colBlocks * rowChunks; }
};

Int8Plan int8Plan(const ThreadPool &pool, const Linear &layer, int k2, int m)
{
    Int8Plan p;
    // A task's panels stay in the core's own cache: about 128 kB of them.
    const size_t panelBytes = size_t(k2) * kPanel * sizeof(int16_t);
    // For k2 = 512 a panel takes 16384 bytes, so 8 fit and a block has 128 weight rows; for k2 =
    // 1280 only 3 fit. The layer must have at least one input column, as panelBytes is the
    // divisor.
    p.blockPanels = int(std::clamp<size_t>((128u << 10) / panelBytes, 1, 8));
    p.blockRows = kPanel * p.blockPanels;
    p.colBlocks = (layer.out + p.blockRows - 1) / p.blockRows;
    // Enough row chunks for many tasks a thread, so that the last round leaves
    // few threads idle and a slow thread holds up only a small task.
    p.rowChunks = std::clamp((kPiecesPerThread * pool.size() + p.colBlocks - 1) / p.colBlocks, 1,
                             std::max(1, m / (4 * kTileRows)));
    // Rounds a chunk up to whole tiles of six rows, so that only the end of the input needs the
    // smaller kernels. With m = 241 and 10 chunks, 25 becomes 30: nine chunks cover everything and
    // the tenth is empty.
    p.rowsPer = ((m + p.rowChunks - 1) / p.rowChunks + kTileRows - 1) / kTileRows * kTileRows;
    return p;
}

// Products are numbered so that a packing kept from an earlier one is never taken for this one's.
std::atomic<uint64_t> int8Products{0};

void int8Task(uint64_t product, const Linear &layer, const QuantizedInput &qi, const Int8Plan &plan, int task, int m,
              float *y, Activation act)
{
    // Neighbouring task numbers share a block of weights. With four row chunks, tasks 0 to 3 all
    // use block 0, so a thread that claims several of them packs once.
    const int block = task / plan.rowChunks, chunk = task % plan.rowChunks;
    const int r0 = block * plan.blockRows, panels = std::min(plan.blockPanels, (layer.out - r0 + kPanel - 1) / kPanel);
    const int row0 = chunk * plan.rowsPer, row1 = std::min(m, row0 + plan.rowsPer);
    // Rounding rowsPer up can leave the last chunks without rows, and these must stop before any
    // packing.
    if (row0 >= row1)
        return;
    // A thread whose next task is in the block it packed last keeps the packing.
    thread_local std::vector<int16_t> packed;
    // These four values identify what packed holds. They belong to the thread and outlive the
    // call, so they must be updated together with the buffer.
    thread_local const int8_t *packedWeights = nullptr;
    thread_local int packedRow = -1, packedK2 = 0;
    thread_local uint64_t packedProduct = 0;
    const size_t panelValues = size_t(qi.k2) * kPanel;
    // The weights pointer tells the layers of one group apart, as these share a product number.
    // The number in turn covers a later product whose weights happen to lie at the same address
    // with other contents.
    if (packedProduct != product || packedWeights != layer.quantized || packedRow != r0 || packedK2 != qi.k2) {
        packed.resize(panelValues * size_t(plan.blockPanels));
        for (int p = 0; p < panels; ++p)
            packPanel(layer, r0 + p * kPanel, qi.k2, packed.data() + p * panelValues);
        packedProduct = product, packedWeights = layer.quantized, packedRow = r0, packedK2 = qi.k2;
    }
    int row = row0;
    // Full tiles first, each against every panel of the block, so the packed weights are reused
    // from cache for each group of six rows.
    for (; row + kTileRows <= row1; row += kTileRows)
        for (int p = 0; p < panels; ++p)
            int8Rows<kTileRows>(layer, qi, row, packed.data() + p * panelValues, r0 + p * kPanel, y, act);
    for (int p = 0; p < panels; ++p) {
        const int16_t *panel = packed.data() + p * panelValues;
        // The row count is a template argument, so the remainder needs a case for each size. It is
        // zero when the chunk is a multiple of six.
        switch (row1 - row) {
        case 5: int8Rows<5>(layer, qi, row, panel, r0 + p * kPanel, y, act); break;
        case 4: int8Rows<4>(layer, qi, row, panel, r0 + p * kPanel, y, act); break;
        case 3: int8Rows<3>(layer, qi, row, panel, r0 + p * kPanel, y, act); break;
        case 2: int8Rows<2>(layer, qi, row, panel, r0 + p * kPanel, y, act); break;
        case 1: int8Rows<1>(layer, qi, row, panel, r0 + p * kPanel, y, act); break;
        default: break;
        }
    }
}

void int8Linear(ThreadPool &pool, const Linear &layer, const float *x, int m, float *y, Activation act,
                const RowMaker &makeRows)
{
    const QuantizedInput qi = quantizeInput(pool, x, m, layer.in, makeRows);
    const Int8Plan plan = int8Plan(pool, layer, qi.k2, m);
    // The count starts at 1 because a fresh thread has packedProduct = 0, which must not match.
    // Relaxed order is enough: the numbers need to be distinct, and they order no other memory.
    const uint64_t product = int8Products.fetch_add(1, std::memory_order_relaxed) + 1;
    // The tasks use qi and plan by reference, and both live in this call, so parallelFor has to
    // finish every task before it returns.
    pool.parallelFor(plan.tasks(), [&](int task) { int8Task(product, layer, qi, plan, task, m, y, act); });
}

// Several 8-bit layers over the same rows: the input is quantised once and all
// their tasks are one parallel step.
void int8LinearGroup(ThreadPool &pool, const std::vector<LinearTarget> &targets, const float *x, int m,
                     const RowMaker &makeRows)
{
    // Takes the input length from the first target, so the list must not be empty and all layers
    // must share that length. linearGroup checks both.
    const QuantizedInput qi = quantizeInput(pool, x, m, targets.front().layer->in, makeRows);
    std::vector<Int8Plan> plans;
    // first[j] is the number of the first task of target j, and the last entry is the total.
    std::vector<int> first{0};
    for (const auto &t : targets) {
        plans.push_back(int8Plan(pool, *t.layer, qi.k2, m));
        first.push_back(first.back() + plans.back().tasks());
    }
    const uint64_t product = int8Products.fetch_add(1, std::memory_order_relaxed) + 1;
    pool.parallelFor(first.back(), [&](int task) {
        // Finds the target that owns a task. With first = {0, 4, 10}, task 4 has its upper bound
        // at index 2, so it belongs to target 1 and is task 0 there.
        const size_t j = size_t(std::upper_bound(first.begin(), first.end(), task) - first.begin()) - 1;
        int8Task(product, *targets[j].layer, qi, plans[j], task - first[j], m, targets[j].y, Activation::None);
    });
}

} // namespace

namespace {

// Output columns [b, e) of a product with a few rows: each weight row is read
// once and meets every input row in cache.
void fewRowsRange(const Linear &layer, const float *x, int m, float *y, Activation act, int b, int e)
{
    for (int r = b; r < e; ++r)
        weightRowDots(layer, r, x, m, y);
    // Bias and activation follow once all dot products of the range are in place, row by row. Only
    // columns b to e - 1 are touched, so other ranges can run at the same time.
    for (int i = 0; i < m; ++i) {
        float *yr = y + long(i) * layer.out + b;
        if (layer.bias)
            addScaled(yr, layer.bias + b, 1.0f, e - b);
        if (act == Activation::Gelu)
            gelu(yr, e - b);
    }
}

} // namespace

// Gives one weight row as floats whatever the storage, with the scale already applied. row must
// have space for layer.in values.
void weightRow(const Linear &layer, int r, float *row)
{
    if (layer.quantized)
        dequantizeRow(layer.quantized + long(r) * layer.in, layer.scale[r], layer.in, row);
    else
        std::copy_n(layer.weight + long(r) * layer.in, layer.in, row);
}

void linear(ThreadPool &pool, const Linear &layer, const float *x, int m, float *y, Activation act,
            const RowMaker &makeRows)
{
    const int in = layer.in, out = layer.out;
    if (m <= 0)
        return;
    // This test stands before the call of makeRows because quantizeInput calls it itself; the
    // other order would make the rows twice.
    if (m >= kFewRows && layer.quantized && hasAvx2()) {
        int8Linear(pool, layer, x, m, y, act, makeRows);
        return;
    }
    if (makeRows)
        pool.parallelRanges(m, 16, makeRows);
    if (m >= kFewRows) {
        const float *w = layer.weight;
        // Stays empty for float weights. Otherwise it holds the whole matrix expanded for BLAS,
        // and it must outlive the parallel step below, which reads it through w.
        std::vector<float> expanded;
        if (layer.quantized) {
            expanded.resize(size_t(out) * in);
            pool.parallelRanges(out, 64, [&](int b, int e) {
                for (int r = b; r < e; ++r)
                    dequantizeRow(layer.quantized + long(r) * in, layer.scale[r], in, expanded.data() + long(r) * in);
            });
            w = expanded.data();
        }
        // Tiles of rows and columns, so that each task packs only part of each
        // operand, and many of them: a thread that gets only part of a core
        // takes fewer tiles instead of holding the others back.
        const int pieces = kPiecesPerThread * pool.size();
        // For m = 200, out = 512 and a pool of size 4, this gives 4 row tiles and 8 column tiles
        // of 50 x 64, so 32 tasks. The two row limits keep tiles near 64 rows but no more than two
        // per thread.
        const int rowTiles = std::max(1, std::min((m + kRowBlock - 1) / kRowBlock, 2 * pool.size()));
        const int colTiles = std::max(1, std::min((out + kColumnGrain - 1) / kColumnGrain,
                                                  (pieces + rowTiles - 1) / rowTiles));
        const int rowsPer = (m + rowTiles - 1) / rowTiles;
        // Rounds the tile width up to a multiple of 16. With out = 1025 in 16 tiles, 65 becomes 80
        // and 13 tiles cover everything.
        const int colsPer = ((out + colTiles - 1) / colTiles + 15) / 16 * 16;
        pool.parallelFor(rowTiles * colTiles, [&](int task) {
            const int r0 = (task / colTiles) * rowsPer, c0 = (task % colTiles) * colsPer;
            const int rows = std::min(rowsPer, m - r0), cols = std::min(colsPer, out - c0);
            // Rounding up can place the last tiles past the edge, where the counts turn zero or
            // negative, and BLAS must not be called with those.
            if (rows <= 0 || cols <= 0)
                return;
            gemmNT(rows, cols, in, x + long(r0) * in, in, w + long(c0) * in, in, y + long(r0) * out + c0, out);
            // Bias and activation are applied in the task that computed the tile, while it is
            // still in cache.
            for (int r = 0; r < rows; ++r) {
                float *yr = y + long(r0 + r) * out + c0;
                if (layer.bias)
                    addScaled(yr, layer.bias + c0, 1.0f, cols);
                if (act == Activation::Gelu)
                    gelu(yr, cols);
            }
        });
        return;
    }
    // With few rows of x a split over rows would give too few tasks, so the threads share out the
    // output columns instead.
    pool.parallelRanges(out, kColumnGrain, [&](int b, int e) { fewRowsRange(layer, x, m, y, act, b, e); });
}

// Applies several layers to the same x without an activation, and makes the rows of x once for all
// of them.
void linearGroup(ThreadPool &pool, std::initializer_list<LinearTarget> targets, const float *x, int m,
                 const RowMaker &makeRows)
{
    if (m <= 0)
        return;
    std::vector<LinearTarget> list(targets);
    if (m >= kFewRows) {
        // The shared 8-bit step needs one quantised input that fits all layers, hence the test for
        // equal input length. all_of is true for an empty list, which is why the next line also
        // asks for a non-empty one.
        const bool eightBit = hasAvx2() && std::all_of(list.begin(), list.end(), [&](const LinearTarget &t) {
            return t.layer->quantized && t.layer->in == list.front().layer->in;
        });
        if (eightBit && !list.empty()) {
            int8LinearGroup(pool, list, x, m, makeRows);
            return;
        }
        if (makeRows)
            pool.parallelRanges(m, 16, makeRows);
        // makeRows is left out here on purpose: the rows were made just above, and passing it on
        // would make them again for each layer.
        for (const auto &t : list)
            linear(pool, *t.layer, x, m, t.y);
        return;
    }
    if (makeRows)
        pool.parallelRanges(m, 16, makeRows);
    // Lays the output columns of all layers end to end. Layers with 100 and 50 outputs give {0,
    // 100, 150}.
    std::vector<int> first(list.size() + 1, 0);
    for (size_t j = 0; j < list.size(); ++j)
        first[j + 1] = first[j] + list[j].layer->out;
    // One step over the output rows of all the layers together.
    pool.parallelRanges(first.back(), kColumnGrain, [&](int b, int e) {
        for (size_t j = 0; j < list.size(); ++j) {
            // Cuts the range to layer j. With those offsets, the range 64 to 128 covers columns 64
            // to 99 of the first layer and 0 to 27 of the second.
            const int lo = std::max(b, first[j]), hi = std::min(e, first[j + 1]);
            if (lo < hi)
                fewRowsRange(*list[j].layer, x, m, list[j].y, Activation::None, lo - first[j], hi - first[j]);
        }
    });
}

// Normalises each row of d values to mean 0 and variance 1, then applies the gain gamma and the
// offset beta per column. y may be x itself, as the mean and variance of a row are complete before
// it is written. d must be above zero.
void layerNorm(const float *x, int m, int d, const float *gamma, const float *beta, float *y)
{
    constexpr double kEpsilon = 1e-5;
    for (int r = 0; r < m; ++r) {
        const float *xr = x + long(r) * d;
        float *yr = y + long(r) * d;
        // The sums run in double so that rounding does not build up over a long row.
        double mean = 0;
        for (int c = 0; c < d; ++c)
            mean += xr[c];
        mean /= d;
        double var = 0;
        for (int c = 0; c < d; ++c)
            var += (xr[c] - mean) * (xr[c] - mean);
        var /= d;
        // Epsilon keeps this finite for a constant row: the variance is 0 and the factor about
        // 316, but every difference from the mean is 0, so the result is beta.
        const float inv = float(1.0 / std::sqrt(var + kEpsilon));
        for (int c = 0; c < d; ++c)
            yr[c] = (float(xr[c] - mean) * inv) * gamma[c] + beta[c];
    }
}

namespace {

// e^x for x <= 0 in a form the vectoriser takes: 2^k from the exponent bits times
// a degree-6 polynomial of 2^f for |f| <= 0.5 (relative error about 2e-7).
// Values below -87 give 0.
inline float expOfNonPositive(float x)
{
    constexpr float kLog2e = 1.44269504088896341f;
    constexpr float kLowest = -126.0f;
    // For x = -1 this is -1.4427, so k is -1 and f is -0.4427 * ln 2 = -0.3069. The polynomial
    // gives 0.7358, and half of that is 0.3679.
    const float raw = x * kLog2e;
    // Written as a comparison so that a not-a-number also ends at kLowest; converting it to an
    // integer below would be undefined.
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
    // ki lies between -126 and 0, so the biased exponent is 1 to 127 and always forms a normal
    // float.
    const int32_t bits = (ki + 127) << 23;
    const float scale = std::bit_cast<float>(bits);
    // A factor instead of a branch turns clamped inputs into 0 and leaves the code free of jumps
    // for the vectoriser.
    const float keep = t > kLowest ? 1.0f : 0.0f;
    return p * scale * keep;
}

// GELU, 0.5 x (1 + erf(x / sqrt 2)), with erf by Abramowitz and Stegun 7.1.26
// (absolute error below 1.5e-7).
constexpr float kInvSqrt2 = 0.70710678118654752f;
constexpr float kErfP = 0.3275911f, kErfA1 = 0.254829592f, kErfA2 = -0.284496736f, kErfA3 = 1.421413741f,
                kErfA4 = -1.453152027f, kErfA5 = 1.061405429f;

// Works in place. For v = 1, z is 0.7071 and erf is 0.6827, so the result is 0.5 * 1.6827 =
// 0.8413.
void geluPortable(float *x, long n)
{
    for (long i = 0; i < n; ++i) {
        const float v = x[i];
        const float z = std::fabs(v) * kInvSqrt2;
        const float t = 1.0f / (1.0f + kErfP * z);
        const float poly = ((((kErfA5 * t + kErfA4) * t + kErfA3) * t + kErfA2) * t + kErfA1) * t;
        const float e = 1.0f - poly * expOfNonPositive(-z * z); // erf(|v| / sqrt 2)
        // The approximation holds for z >= 0, and erf is odd, so a negative input takes the
        // negated value.
        const float erf = v < 0 ? -e : e;
        x[i] = 0.5f * v * (1.0f + erf);
    }
}

// expOfNonPositive on eight values, with short dependency chains: k rounded
// directly, and 2^f (|f| <= 0.5) by its series in f, evaluated by Estrin's scheme.
__attribute__((target("avx2,fma"))) inline __m256 expOfNonPositive8(__m256 x)
{
    const __m256 lowest = _mm256_set1_ps(-126.0f);
    const __m256 raw = _mm256_mul_ps(x, _mm256_set1_ps(1.44269504088896341f));
    const __m256 keep = _mm256_cmp_ps(raw, lowest, _CMP_GT_OQ); // false for not-a-number too
    // The operand order matters: max_ps returns its second operand when one is not a number, so t
    // is then -126 and the integer conversion below stays in range.
    const __m256 t = _mm256_max_ps(raw, lowest);
    const __m256 k = _mm256_round_ps(t, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m256 f = _mm256_sub_ps(t, k);
    // ln(2)^n / n!
    const __m256 c1 = _mm256_set1_ps(0.69314718055994531f), c2 = _mm256_set1_ps(0.24022650695910071f),
                 c3 = _mm256_set1_ps(0.05550410866482158f), c4 = _mm256_set1_ps(0.00961812910762848f),
                 c5 = _mm256_set1_ps(0.00133335581464284f), c6 = _mm256_set1_ps(0.00015403530393381f);
    const __m256 f2 = _mm256_mul_ps(f, f);
    const __m256 lo = _mm256_fmadd_ps(c1, f, _mm256_set1_ps(1.0f));
    const __m256 mid = _mm256_fmadd_ps(c3, f, c2);
    const __m256 hi = _mm256_fmadd_ps(c6, f2, _mm256_fmadd_ps(c5, f, c4));
    const __m256 f4 = _mm256_mul_ps(f2, f2);
    // Joins the parts as lo + f^2 * mid + f^4 * hi. The three parts do not depend on each other,
    // so the processor can compute them side by side.
    const __m256 p = _mm256_fmadd_ps(f4, hi, _mm256_fmadd_ps(f2, mid, lo));
    // Builds 2^k by writing k + 127 into the exponent bits; the clamp at -126 keeps that field at
    // 1 or more.
    const __m256 scale =
        _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_add_epi32(_mm256_cvtps_epi32(k), _mm256_set1_epi32(127)), 23));
    return _mm256_and_ps(_mm256_mul_ps(p, scale), keep);
}

__attribute__((target("avx2,fma"))) void geluAvx2(float *x, long n)
{
    // Negative zero has just the sign bit set. The mask clears the sign for the magnitude, flips
    // it for -z and copies the sign of v onto erf.
    const __m256 signMask = _mm256_set1_ps(-0.0f);
    long i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 v = _mm256_loadu_ps(x + i);
        const __m256 z = _mm256_mul_ps(_mm256_andnot_ps(signMask, v), _mm256_set1_ps(kInvSqrt2));
        const __m256 t = _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_fmadd_ps(_mm256_set1_ps(kErfP), z, _mm256_set1_ps(1.0f)));
        __m256 poly = _mm256_fmadd_ps(_mm256_set1_ps(kErfA5), t, _mm256_set1_ps(kErfA4));
        poly = _mm256_fmadd_ps(poly, t, _mm256_set1_ps(kErfA3));
        poly = _mm256_fmadd_ps(poly, t, _mm256_set1_ps(kErfA2));
        poly = _mm256_fmadd_ps(poly, t, _mm256_set1_ps(kErfA1));
        poly = _mm256_mul_ps(poly, t);
        const __m256 e = _mm256_fnmadd_ps(poly, expOfNonPositive8(_mm256_mul_ps(_mm256_xor_ps(z, signMask), z)),
                                          _mm256_set1_ps(1.0f));
        const __m256 erf = _mm256_or_ps(e, _mm256_and_ps(v, signMask)); // e >= 0 takes the sign of v
        _mm256_storeu_ps(x + i, _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(0.5f), v),
                                              _mm256_add_ps(_mm256_set1_ps(1.0f), erf)));
    }
    // Up to seven values remain. The portable form uses the same erf constants, so they differ
    // from the vector part by rounding and the slightly different exponential alone.
    geluPortable(x + i, n - i);
}

// Starting from minus infinity makes it the answer for an empty array, which softmaxPortable then
// catches as not finite.
float maxPortable(const float *x, int n)
{
    float mx = -std::numeric_limits<float>::infinity();
    for (int i = 0; i < n; ++i)
        mx = std::max(mx, x[i]);
    return mx;
}

// Subtracting the maximum makes the largest term exactly 1, so the exponentials cannot overflow
// and the sum is at least 1 before the division. sumOut is the sum of these shifted terms, not of
// the original exponentials.
void softmaxPortable(float *x, int n, float *maxOut, float *sumOut)
{
    const float mx = maxPortable(x, n);
    *maxOut = mx;
    *sumOut = 0;
    // Covers an empty array, a row of nothing but minus infinity, and plus infinity as the
    // maximum. The values become 0 and the reported sum stays 0, as dividing would give
    // not-a-number.
    if (!std::isfinite(mx)) {
        std::fill_n(x, n, 0.0f);
        return;
    }
    float sum = 0;
    for (int i = 0; i < n; ++i) {
        x[i] = expOfNonPositive(x[i] - mx);
        sum += x[i];
    }
    *sumOut = sum;
    const float inv = 1.0f / sum;
    for (int i = 0; i < n; ++i)
        x[i] *= inv;
}

// Follows the same steps as softmaxPortable and reports max and sum in the same way. With n = 19
// the vectors take 16 values and the scalar loops the last three.
__attribute__((target("avx2,fma"))) void softmaxAvx2(float *x, int n, float *maxOut, float *sumOut)
{
    __m256 m0 = _mm256_set1_ps(-std::numeric_limits<float>::infinity()), m1 = m0;
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        m0 = _mm256_max_ps(m0, _mm256_loadu_ps(x + i));
        m1 = _mm256_max_ps(m1, _mm256_loadu_ps(x + i + 8));
    }
    m0 = _mm256_max_ps(m0, m1);
    __m128 m4 = _mm_max_ps(_mm256_castps256_ps128(m0), _mm256_extractf128_ps(m0, 1));
    m4 = _mm_max_ps(m4, _mm_movehl_ps(m4, m4));
    m4 = _mm_max_ss(m4, _mm_shuffle_ps(m4, m4, 1));
    float mx = _mm_cvtss_f32(m4);
    for (; i < n; ++i)
        mx = std::max(mx, x[i]);
    *maxOut = mx;
    *sumOut = 0;
    if (!std::isfinite(mx)) {
        std::fill_n(x, n, 0.0f);
        return;
    }
    const __m256 shift = _mm256_set1_ps(mx);
    __m256 s0 = _mm256_setzero_ps(), s1 = s0;
    i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256 e0 = expOfNonPositive8(_mm256_sub_ps(_mm256_loadu_ps(x + i), shift));
        const __m256 e1 = expOfNonPositive8(_mm256_sub_ps(_mm256_loadu_ps(x + i + 8), shift));
        _mm256_storeu_ps(x + i, e0);
        _mm256_storeu_ps(x + i + 8, e1);
        s0 = _mm256_add_ps(s0, e0);
        s1 = _mm256_add_ps(s1, e1);
    }
    float sum = horizontalSum(_mm256_add_ps(s0, s1));
    // The tail uses the one-value exponential and must join the sum before the inverse is taken,
    // or the results would not add up to 1.
    for (; i < n; ++i) {
        x[i] = expOfNonPositive(x[i] - mx);
        sum += x[i];
    }
    *sumOut = sum;
    const float inv = 1.0f / sum;
    const __m256 iv = _mm256_set1_ps(inv);
    i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(x + i, _mm256_mul_ps(_mm256_loadu_ps(x + i), iv));
    for (; i < n; ++i)
        x[i] *= inv;
}

} // namespace

void gelu(float *x, long n)
{
    hasAvx2() ? geluAvx2(x, n) : geluPortable(x, n);
}

void softmax(float *x, int n)
{
    float mx = 0, sum = 0;
    hasAvx2() ? softmaxAvx2(x, n, &mx, &sum) : softmaxPortable(x, n, &mx, &sum);
}

// Also hands back the maximum and the shifted sum, from which the log of the summed exponentials
// of the input is max + log(sum). For {0, 0} they are 0 and 2, and both values become 0.5.
void softmax(float *x, int n, float &max, float &sum)
{
    hasAvx2() ? softmaxAvx2(x, n, &max, &sum) : softmaxPortable(x, n, &max, &sum);
}

namespace {

// Sum of exp(x[i] - mx) over n values, none above mx.
__attribute__((target("avx2,fma"))) double expSumAvx2(const float *x, int n, float mx)
{
    constexpr int kBlock = 1024; // values summed in single precision before the double sum
    const __m256 shift = _mm256_set1_ps(mx);
    double sum = 0;
    int i = 0;
    while (i + 16 <= n) {
        __m256 s0 = _mm256_setzero_ps(), s1 = s0;
        // The outer test guarantees sixteen more values, so end is at least i + 16 and the inner
        // loop always advances.
        const int end = std::min(n, i + kBlock);
        for (; i + 16 <= end; i += 16) {
            s0 = _mm256_add_ps(s0, expOfNonPositive8(_mm256_sub_ps(_mm256_loadu_ps(x + i), shift)));
            s1 = _mm256_add_ps(s1, expOfNonPositive8(_mm256_sub_ps(_mm256_loadu_ps(x + i + 8), shift)));
        }
        // Each block moves into the double sum, so a long array does not lose its small terms
        // against one large float total.
        sum += horizontalSum(_mm256_add_ps(s0, s1));
    }
    for (; i < n; ++i)
        sum += std::exp(double(x[i]) - mx);
    return sum;
}

} // namespace

// Subtracts the log of the summed exponentials directly instead of taking the log of softmax. A
// value 100 below the maximum would be 0 after softmax and minus infinity as a log; here it stays
// near -100. out may be x, as x is read in full before the last loop.
void logSoftmax(const float *x, int n, float *out)
{
    float mx = -std::numeric_limits<float>::infinity();
    for (int i = 0; i < n; ++i)
        mx = std::max(mx, x[i]);
    double sum = 0;
    // The vector form shifts by mx and needs it to be finite; other inputs, the empty array among
    // them, take the scalar loop.
    if (hasAvx2() && std::isfinite(mx))
        sum = expSumAvx2(x, n, mx);
    else
        for (int i = 0; i < n; ++i)
            sum += std::exp(double(x[i]) - mx);
    // Adds the maximum back to undo the shift. For {0, 0} the sum is 2 and lse is 0.693, so both
    // outputs are -0.693.
    const float lse = float(mx + std::log(sum));
    for (int i = 0; i < n; ++i)
        out[i] = x[i] - lse;
}

} // namespace qs::speech
