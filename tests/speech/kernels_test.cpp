#include "speech/kernels.h"
#include "speech/model_file.h"
#include "speech/thread_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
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
        // Grouped with another layer over the same input, each output is the same.
        const Linear other{in, 19, w.data() + in, nullptr, nullptr, nullptr};
        std::vector<float> grouped(y.size()), alone(size_t(19) * rows), groupedOther(alone.size());
        linear(pool, other, xr.data(), rows, alone.data());
        linearGroup(pool, {{&layer, grouped.data()}, {&other, groupedOther.data()}}, xr.data(), rows);
        EXPECT_EQ(grouped, y);
        EXPECT_EQ(groupedOther, alone);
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

// A maker of a product's input rows, run in the product's first step, gives
// the same rows and the same products as rows made beforehand, for float and
// 8-bit weights, on the paths of few rows and of many.
TEST(SpeechKernels, InputRowsMadeInTheProductsStep)
{
    std::mt19937 rng(5);
    std::normal_distribution<float> normal;
    const int in = 70, width = 333;
    std::vector<float> w1(size_t(width) * in), b1(width);
    for (auto *v : {&w1, &b1})
        for (auto &e : *v)
            e = 0.3f * normal(rng);
    const TensorData q1 = quantizeRows(w1, {width, in});
    ThreadPool pool(4);
    const Linear floats{in, width, w1.data(), nullptr, nullptr, b1.data()};
    const Linear eightBit{in, width, nullptr, q1.quantized.data(), q1.scales.data(), b1.data()};
    for (const Linear *layer : {&floats, &eightBit})
        for (int rows : {1, 9, 47, 60, 130}) {
            SCOPED_TRACE(testing::Message() << (layer == &floats ? "float" : "8-bit") << ", rows " << rows);
            std::vector<float> x(size_t(in) * rows);
            for (auto &e : x)
                e = normal(rng);
            std::vector<float> hidden(size_t(width) * rows), plain(hidden.size());
            linear(pool, *layer, x.data(), rows, hidden.data(), Activation::Gelu);
            linear(pool, *layer, x.data(), rows, plain.data());

            std::vector<float> made(x.size(), std::numeric_limits<float>::quiet_NaN()), fromMade(hidden.size());
            linear(pool, *layer, made.data(), rows, fromMade.data(), Activation::Gelu, [&](int b, int e) {
                std::copy(x.begin() + long(b) * in, x.begin() + long(e) * in, made.begin() + long(b) * in);
            });
            EXPECT_EQ(made, x);
            EXPECT_EQ(fromMade, hidden);
            std::vector<float> groupMade(x.size(), 0.0f), grouped(hidden.size()), groupedOther(hidden.size());
            linearGroup(pool, {{layer, grouped.data()}, {layer, groupedOther.data()}}, groupMade.data(), rows,
                        [&](int b, int e) {
                            std::copy(x.begin() + long(b) * in, x.begin() + long(e) * in,
                                      groupMade.begin() + long(b) * in);
                        });
            EXPECT_EQ(groupMade, x);
            EXPECT_EQ(grouped, plain);
            EXPECT_EQ(groupedOther, plain);
        }
}

// Many rows against 8-bit weights take the integer path, where each input row
// is rounded to 1023 steps of its largest magnitude: every output stays within
// the error that rounding allows (half a step times the weights' absolute sum),
// and the ordinary rows stay within 0.2% of the float product's size.
TEST(SpeechKernels, EightBitProductStaysWithinTheInputRounding)
{
    std::mt19937 rng(5);
    std::normal_distribution<float> normal;
    struct Case {
        int in, out, rows;
        bool gelu;
    };
    // Lengths off the vector width, ragged panels and row tiles, and a long row.
    const std::vector<Case> cases = {{77, 45, 50, false}, {64, 16, 48, true}, {1283, 200, 61, false},
                                     {384, 130, 97, true}};
    ThreadPool pool(3);
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.in << "x" << c.out << " rows " << c.rows << (c.gelu ? " gelu" : ""));
        std::vector<float> w(size_t(c.in) * c.out), x(size_t(c.in) * c.rows), bias(size_t(c.out));
        for (auto *v : {&w, &x, &bias})
            for (auto &e : *v)
                e = normal(rng);
        for (int i = 0; i < c.in; ++i)
            x[size_t(i)] = 0.0f; // a row of zeros
        x[size_t(c.in) * 2 + 3] = 40.0f; // a row with one large value
        const TensorData q = quantizeRows(w, {c.out, c.in});
        const Linear layer{c.in, c.out, nullptr, q.quantized.data(), q.scales.data(), bias.data()};
        std::vector<float> y(size_t(c.out) * c.rows);
        linear(pool, layer, x.data(), c.rows, y.data(), c.gelu ? Activation::Gelu : Activation::None);
        if (!c.gelu) {
            // Grouped with another layer over the same input (one quantised input, one step), each output is the same.
            const Linear other{c.in, c.out / 2, nullptr, q.quantized.data() + c.in, q.scales.data() + 1, nullptr};
            std::vector<float> grouped(y.size()), alone(size_t(other.out) * c.rows), groupedOther(alone.size());
            linear(pool, other, x.data(), c.rows, alone.data());
            linearGroup(pool, {{&layer, grouped.data()}, {&other, groupedOther.data()}}, x.data(), c.rows);
            EXPECT_EQ(grouped, y);
            EXPECT_EQ(groupedOther, alone);
        }
        double errorSquares = 0, sizeSquares = 0;
        for (int i = 0; i < c.rows; ++i) {
            float top = 0;
            for (int k = 0; k < c.in; ++k)
                top = std::max(top, std::fabs(x[size_t(i) * c.in + k]));
            const double step = top / 1023.0;
            for (int r = 0; r < c.out; ++r) {
                double exact = bias[size_t(r)], weightSum = 0;
                for (int k = 0; k < c.in; ++k) {
                    const double wk = double(q.scales[size_t(r)]) * q.quantized[size_t(r) * c.in + k];
                    exact += wk * x[size_t(i) * c.in + k];
                    weightSum += std::fabs(wk);
                }
                // GELU's slope is at most 1.13.
                const double bound = (c.gelu ? 1.13 : 1.0) * (0.5 * step * weightSum) + 1e-4 * (1 + std::fabs(exact));
                if (c.gelu)
                    exact = 0.5 * exact * (1 + std::erf(exact / std::sqrt(2.0)));
                const double got = y[size_t(i) * c.out + r];
                ASSERT_LE(std::fabs(got - exact), bound) << "row " << i << " column " << r;
                if (i != 2) { // the large value coarsens its own row only
                    errorSquares += (got - exact) * (got - exact);
                    sizeSquares += exact * exact;
                }
            }
        }
        EXPECT_LT(std::sqrt(errorSquares / sizeSquares), 0.002);
    }
}

// The vectorised GELU stays within 1e-6 of the erf form, far out on both sides too.
TEST(SpeechKernels, GeluMatchesTheErfForm)
{
    std::vector<float> x;
    for (float v = -12.0f; v <= 12.0f; v += 0.0137f)
        x.push_back(v);
    x.insert(x.end(), {0.0f, -0.0f, 1e-8f, -1e-8f, 50.0f, -50.0f, 3e38f, -3e38f});
    std::vector<float> y = x;
    gelu(y.data(), long(y.size()));
    for (size_t i = 0; i < x.size(); ++i) {
        SCOPED_TRACE(x[i]);
        const double v = x[i], exact = 0.5 * v * (1 + std::erf(v / std::sqrt(2.0)));
        EXPECT_NEAR(y[i], exact, 1e-6 * std::max(1.0, std::fabs(exact)));
    }
}

// Log-probabilities over a vocabulary-sized row, with suppressed (-inf) entries,
// match the double-precision form.
TEST(SpeechKernels, LogSoftmaxMatchesDoublePrecision)
{
    std::mt19937 random(11);
    std::normal_distribution<float> normal(0.0f, 6.0f);
    for (int n : {1, 15, 17, 51865}) {
        SCOPED_TRACE(n);
        std::vector<float> x(static_cast<size_t>(n));
        for (auto &v : x)
            v = normal(random);
        for (int i = 3; i < n; i += 7)
            x[size_t(i)] = -std::numeric_limits<float>::infinity();
        std::vector<float> out(x.size());
        logSoftmax(x.data(), n, out.data());
        const double mx = *std::max_element(x.begin(), x.end());
        double sum = 0;
        for (float v : x)
            sum += std::exp(double(v) - mx);
        const double lse = mx + std::log(sum);
        for (int i = 0; i < n; ++i) {
            if (std::isinf(x[size_t(i)]))
                EXPECT_TRUE(std::isinf(out[size_t(i)]) && out[size_t(i)] < 0);
            else
                EXPECT_NEAR(out[size_t(i)], double(x[size_t(i)]) - lse, 1e-5 * std::max(1.0, std::fabs(lse)));
        }
    }
}

} // namespace

