/*
 * Maps a safetensors file and hands out its tensors as 32-bit floats. Opening parses the JSON
 * table and checks each tensor's type, shape and byte range against the file size, recording
 * pointers into the mapping without copying tensor data. Reading a tensor by name later relies on
 * those checks and copies or widens its values into a new vector. The recorded pointers depend on
 * the mapping, so they must not outlive the object that holds the file.
 */
#include "speech/safetensors.h"

#include "speech/model_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstring>

namespace qs::speech {
namespace {

constexpr uint64_t kMaxHeader = 100u << 20;

float halfToFloat(uint16_t h)
{
    const uint32_t sign = uint32_t(h & 0x8000) << 16;
    uint32_t exp = (h >> 10) & 0x1f, mant = h & 0x3ff, bits;
    // Exponent 0 means zero or a subnormal. A subnormal is shifted until its leading one reaches
    // bit 10, lowering the exponent each time: 0x0001 takes ten shifts, so 113 becomes 103, which
    // is 2^-24.
    if (exp == 0) {
        if (mant == 0)
            bits = sign;
        else {
            exp = 127 - 15 + 1;
            while (!(mant & 0x400)) {
                mant <<= 1;
                --exp;
            }
            bits = sign | (exp << 23) | ((mant & 0x3ff) << 13);
        }
    } else if (exp == 0x1f)
        bits = sign | 0x7f800000u | (mant << 13);
    else
        bits = sign | ((exp + 127 - 15) << 23) | (mant << 13);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

} // namespace

std::unique_ptr<SafetensorsFile> SafetensorsFile::open(const QString &path)
{
    auto st = std::unique_ptr<SafetensorsFile>(new SafetensorsFile);
    const ModelError damaged(QStringLiteral("The downloaded weights are damaged."));
    st->file_.setFileName(path);
    if (!st->file_.open(QIODevice::ReadOnly))
        throw ModelError(QStringLiteral("The downloaded weights cannot be read."),
                         path + QStringLiteral(": ") + st->file_.errorString());
    const int64_t size = st->file_.size();
    if (size < 8)
        throw damaged;
    const uchar *base = st->file_.map(0, size);
    if (!base)
        throw damaged;
    uint64_t n = 0;
    std::memcpy(&n, base, 8);
    // The limit is tested first, so a huge length can neither wrap the sum nor overflow the int
    // cast below.
    if (n > kMaxHeader || int64_t(8 + n) > size)
        throw damaged;
    QJsonParseError error;
    const auto doc = QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(base + 8), int(n)),
                                             &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw damaged;
    const int64_t dataStart = 8 + int64_t(n), dataSize = size - dataStart;
    const QJsonObject table = doc.object();
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (it.key() == QLatin1String("__metadata__"))
            continue;
        const QJsonObject t = it.value().toObject();
        Entry e;
        e.dtype = t.value("dtype").toString().toStdString();
        // Any other type gives width 0 and fails the whole file, even if that tensor would never
        // be read.
        const int width = e.dtype == "F32" ? 4 : (e.dtype == "F16" || e.dtype == "BF16") ? 2 : 0;
        if (width == 0)
            throw ModelError(QStringLiteral("The downloaded weights use an unsupported number type."));
        // Starting from 1, an empty shape counts as one scalar value.
        int64_t count = 1;
        for (const auto &d : t.value("shape").toArray()) {
            const double v = d.toDouble(-1);
            if (v < 0 || v > double(1u << 31) || v != std::floor(v))
                throw damaged;
            e.shape.push_back(int64_t(v));
            count *= int64_t(v);
            if (count > (int64_t(1) << 34))
                throw damaged;
        }
        const QJsonArray offsets = t.value("data_offsets").toArray();
        const double b = offsets.at(0).toDouble(-1), end = offsets.at(1).toDouble(-1);
        // The range must match the shape exactly: an F16 tensor of shape [2, 3] needs 6 * 2 = 12
        // bytes. Missing or non-numeric offsets become -1 and are rejected here.
        if (offsets.size() != 2 || b < 0 || end < b || end > double(dataSize) || int64_t(end - b) != count * width)
            throw damaged;
        e.data = base + dataStart + int64_t(b);
        e.bytes = int64_t(end - b);
        st->entries_.emplace(it.key().toStdString(), std::move(e));
    }
    return st;
}

std::vector<float> SafetensorsFile::floats(const std::string &name) const
{
    const auto it = entries_.find(name);
    if (it == entries_.end())
        throw ModelError(QStringLiteral("The downloaded weights lack the tensor %1.").arg(QString::fromStdString(name)));
    const Entry &e = it->second;
    std::vector<float> out;
    if (e.dtype == "F32") {
        out.resize(e.bytes / 4);
        // Copying bytes avoids a float read from a possibly misaligned address.
        std::memcpy(out.data(), e.data, out.size() * 4);
    } else {
        out.resize(e.bytes / 2);
        for (size_t i = 0; i < out.size(); ++i) {
            uint16_t h;
            std::memcpy(&h, e.data + 2 * i, 2);
            if (e.dtype == "F16")
                out[i] = halfToFloat(h);
            else {
                // BF16 is the upper half of a 32-bit float: 0x3f80 becomes 0x3f800000, which is
                // 1.0.
                const uint32_t bits = uint32_t(h) << 16;
                std::memcpy(&out[i], &bits, 4);
            }
        }
    }
    return out;
}

} // namespace qs::speech
