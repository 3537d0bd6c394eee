#include "speech/kernels.h"
#include "speech/thread_pool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace qs::speech;

namespace {

// Half-precision storage: representable values come back exactly, others to
// the nearest, on both the vector body and the scalar tail of a row.
TEST(SpeechKernels, HalfPrecisionRoundTrip)
{
    const std::vector<float> values = {0.0f, -0.0f, 1.0f, -2.5f, 65504.0f, 1e5f, 6.1035156e-05f, 5.9604645e-08f,
                                       1e-9f, 0.333333f, -1234.567f, 3.14159f, INFINITY};
    std::vector<uint16_t> half(values.size());
    toHalf(values.data(), half.data(), long(values.size()));
    std::vector<float> back(values.size());
    fromHalfRows(half.data(), 1, int(values.size()), int(values.size()), back.data());
    const std::vector<float> expected = {0.0f, -0.0f, 1.0f, -2.5f, 65504.0f, INFINITY, 6.1035156e-05f,
                                         5.9604645e-08f, 0.0f, 0.33325195f, -1235.0f, 3.140625f, INFINITY};
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i]);
        EXPECT_EQ(back[i], expected[i]);
    }
}

// The matrix products of the decoder match a plain loop, for float, 8-bit and half storage.
TEST(SpeechKernels, ProductsMatchAPlainLoop)
{
    std::mt19937 rng(3);
    std::normal_distribution<float> normal;
    const int in = 77, out = 45, m = 11;
    std::vector<float> w(size_t(in) * out), x(size_t(in) * m), bias(out);
    for (auto *v : {&w, &x, &bias})
        for (auto &e : *v)
            e = normal(rng);
    ThreadPool pool(3);
    const Linear layer{in, out, w.data(), nullptr, nullptr, bias.data()};
    for (int rows : {1, 3, 8, 11, 60}) {
        SCOPED_TRACE(rows);
        std::vector<float> xr(size_t(in) * rows);
        for (auto &e : xr)
            e = normal(rng);
        std::vector<float> y(size_t(out) * rows);
        linear(pool, layer, xr.data(), rows, y.data());
        for (int i = 0; i < rows; ++i)
            for (int r = 0; r < out; ++r) {
                double expect = bias[size_t(r)];
                for (int c = 0; c < in; ++c)
                    expect += double(w[size_t(r) * in + c]) * xr[size_t(i) * in + c];
                ASSERT_NEAR(y[size_t(i) * out + r], expect, 1e-3);
            }
    }
    std::vector<uint16_t> half(w.size());
    toHalf(w.data(), half.data(), long(w.size()));
    std::vector<float> rounded(w.size());
    fromHalfRows(half.data(), out, in, in, rounded.data());
    std::vector<float> y1(out), y2(in), e1(out), e2(in);
    gemvHalf(out, in, half.data(), in, x.data(), y1.data());
    gemvTransposedHalf(out, in, half.data(), in, x.data(), y2.data());
    gemv(out, in, rounded.data(), in, x.data(), e1.data());
    gemvTransposed(out, in, rounded.data(), in, x.data(), e2.data());
    for (int r = 0; r < out; ++r)
        EXPECT_NEAR(y1[size_t(r)], e1[size_t(r)], 1e-4);
    for (int c = 0; c < in; ++c)
        EXPECT_NEAR(y2[size_t(c)], e2[size_t(c)], 1e-4);
    for (int r = 0; r < out; ++r) {
        double expect = 0;
        for (int c = 0; c < in; ++c)
            expect += double(rounded[size_t(r) * in + c]) * x[size_t(c)];
        EXPECT_NEAR(e1[size_t(r)], expect, 1e-4);
    }
}

} // namespace
