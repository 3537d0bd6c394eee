/*
 * Writes and reads a container of named tensors: a 16-byte head, a JSON header and then tensor
 * data aligned to 64 bytes. The writer works out the whole layout from the declared types and
 * shapes, then makes and writes the tensors one after another. Opening a file maps it into memory,
 * checks the header and records views that point straight into the mapping. Lookups hand out those
 * views by name and exact shape, so they must not outlive the ModelFile that holds the mapping.
 */
#include "speech/model_file.h"

#include "platform/atomic_file.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qs::speech {
namespace {

constexpr char kMagic[4] = {'Q', 'S', 'W', 'M'};
constexpr uint32_t kVersion = 1;
constexpr int64_t kAlignment = 64;
constexpr int64_t kMaxHeaderBytes = 16 << 20;
constexpr int64_t kMaxDimension = int64_t(1) << 32;

// Rounds up to a multiple of 64: 0 stays 0, 64 stays 64 and 65 becomes 128.
int64_t alignUp(int64_t v) { return (v + kAlignment - 1) / kAlignment * kAlignment; }

int64_t elementCount(const std::vector<int64_t> &shape)
{
    int64_t n = 1;
    for (auto d : shape)
        n *= d;
    return n;
}

// Bytes of one tensor without the padding after it. An 8-bit tensor holds its row scales, padded,
// then one byte per value: shape [3,10] takes 64 + 30 = 94 bytes, against 120 as floats.
int64_t byteSize(TensorType type, const std::vector<int64_t> &shape)
{
    const int64_t n = elementCount(shape);
    if (type == TensorType::Float32)
        return n * 4;
    return alignUp(shape.at(0) * 4) + n;
}

QString shapeText(const std::vector<int64_t> &shape)
{
    QStringList parts;
    for (auto d : shape)
        parts << QString::number(d);
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

} // namespace

// The first dimension counts the rows and all others are flattened into columns. Each row gets its
// own scale, so a row of small values keeps its resolution beside a row of large ones.
TensorData quantizeRows(std::vector<float> values, std::vector<int64_t> shape)
{
    TensorData t;
    t.type = TensorType::Int8Rows;
    t.shape = std::move(shape);
    const int64_t rows = t.shape.at(0);
    const int64_t cols = rows ? int64_t(values.size()) / rows : 0;
    t.scales.resize(rows);
    t.quantized.resize(values.size());
    for (int64_t r = 0; r < rows; ++r) {
        const float *row = values.data() + r * cols;
        float mx = 0;
        for (int64_t c = 0; c < cols; ++c)
            mx = std::max(mx, std::fabs(row[c]));
        // The largest magnitude maps to 127: a row of 0.5 and -1.27 gets the scale 0.01 and is
        // stored as 50 and -127. A row of zeros takes the scale 1 to avoid dividing by 0.
        const float scale = mx > 0 ? mx / 127.0f : 1.0f;
        t.scales[r] = scale;
        for (int64_t c = 0; c < cols; ++c)
            t.quantized[r * cols + c] = int8_t(std::clamp(std::lround(row[c] / scale), -127L, 127L));
    }
    return t;
}

void writeModelFile(const QString &path, const QString &kind, const QJsonObject &config,
                    const std::map<std::string, TensorSource> &tensors)
{
    // The header comes before the data, so offsets are derived from the declarations before any
    // tensor is made. Both loops walk the same sorted map, which keeps the offsets in step with
    // the order of writing.
    QJsonObject table;
    int64_t offset = 0;
    for (const auto &[name, t] : tensors) {
        QJsonArray shape;
        for (auto d : t.shape)
            shape.append(double(d));
        // Offsets count from the start of the data, not of the file, because the header's length
        // depends on the offsets written in it.
        table.insert(QString::fromStdString(name),
                     QJsonObject{{"type", t.type == TensorType::Float32 ? "f32" : "q8"},
                                 {"shape", shape},
                                 {"offset", double(offset)}});
        offset = alignUp(offset + byteSize(t.type, t.shape));
    }
    const QByteArray header = QJsonDocument(QJsonObject{{"kind", kind}, {"config", config}, {"tensors", table}})
                                  .toJson(QJsonDocument::Compact);

    QDir().mkpath(QFileInfo(path).absolutePath());
    AtomicFileWriter file(path);
    auto put = [&](const void *data, int64_t n) {
        if (n > 0)
            file.write(static_cast<const char *>(data), n);
    };
    // Magic, version and this length fill bytes 0 to 15, in the machine's byte order, as open
    // copies them back.
    const uint64_t headerLength = uint64_t(header.size());
    put(kMagic, 4);
    put(&kVersion, 4);
    put(&headerLength, 8);
    put(header.constData(), header.size());
    const QByteArray zeros(int(kAlignment), '\0');
    // Takes the length of the section just written. This suffices because each section starts on a
    // multiple of 64: a header of 100 bytes ends at 116 and gets 12 zeros.
    auto pad = [&](int64_t written) { put(zeros.constData(), alignUp(written) - written); };
    pad(16 + header.size());
    for (const auto &[name, source] : tensors) {
        // Made only now and released at the end of the turn, so this loop holds one tensor's data
        // at a time.
        const TensorData t = source.make();
        const int64_t n = elementCount(source.shape);
        // The offsets are already in the file, so a tensor of another size would shift every one
        // after it.
        if (t.type != source.type || t.shape != source.shape
            || (t.type == TensorType::Float32 ? int64_t(t.values.size()) != n
                                              : int64_t(t.quantized.size()) != n
                                                    || int64_t(t.scales.size()) != source.shape.at(0)))
            throw FileError(QStringLiteral("The tensor %1 does not have its declared shape.")
                                .arg(QString::fromStdString(name)));
        if (t.type == TensorType::Float32) {
            put(t.values.data(), int64_t(t.values.size()) * 4);
            pad(int64_t(t.values.size()) * 4);
        } else {
            put(t.scales.data(), int64_t(t.scales.size()) * 4);
            pad(int64_t(t.scales.size()) * 4);
            put(t.quantized.data(), int64_t(t.quantized.size()));
            pad(int64_t(t.quantized.size()));
        }
    }
    // Reached only once all tensors have passed their check, since a mismatch throws first.
    file.commit();
}

int64_t TensorView::count() const { return elementCount(shape); }

// Throws ModelError when the file is missing, its contents are wrong or its kind differs, and
// FileError when the system fails to open or map it.
std::unique_ptr<ModelFile> ModelFile::open(const QString &path, const QString &kind)
{
    auto model = std::unique_ptr<ModelFile>(new ModelFile);
    model->file_.setFileName(path);
    const QString damaged = QStringLiteral("The speech model file %1 is damaged.").arg(QFileInfo(path).fileName());
    // A missing file is a broken variant; one that exists but does not open
    // (too many open files, a busy disk) may open on the next run.
    if (!model->file_.exists())
        throw ModelError(QStringLiteral("The speech model file %1 is missing.").arg(QFileInfo(path).fileName()));
    if (!model->file_.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("The speech model file %1 cannot be read.").arg(QFileInfo(path).fileName()),
                        path + QStringLiteral(": ") + model->file_.errorString());
    const int64_t size = model->file_.size();
    // The fixed head must be present before its fields are copied out below.
    if (size < 16)
        throw ModelError(damaged);
    const uchar *base = model->file_.map(0, size);
    if (!base) // out of address space or memory, not a fault of the file
        throw FileError(QStringLiteral("The speech model file %1 cannot be mapped into memory.")
                            .arg(QFileInfo(path).fileName()));
    uint32_t version = 0;
    uint64_t headerLength = 0;
    std::memcpy(&version, base + 4, 4);
    std::memcpy(&headerLength, base + 8, 8);
    // The length is compared with its limit before it is added to 16, so the sum cannot wrap, and
    // it fits the int used for parsing.
    if (std::memcmp(base, kMagic, 4) != 0 || version != kVersion || headerLength > uint64_t(kMaxHeaderBytes)
        || int64_t(16 + headerLength) > size)
        throw ModelError(damaged);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char *>(base + 16), int(headerLength)), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw ModelError(damaged);
    const QJsonObject root = doc.object();
    if (root.value("kind").toString() != kind)
        throw ModelError(damaged);
    model->config_ = root.value("config").toObject();
    // Repeats the writer's padding after the header; the two must round alike or every offset is
    // off.
    const int64_t dataStart = alignUp(16 + int64_t(headerLength));
    const QJsonObject table = root.value("tensors").toObject();
    for (auto it = table.begin(); it != table.end(); ++it) {
        const QJsonObject t = it.value().toObject();
        TensorView view;
        const QString type = t.value("type").toString();
        if (type == QLatin1String("f32"))
            view.type = TensorType::Float32;
        else if (type == QLatin1String("q8"))
            view.type = TensorType::Int8Rows;
        else
            throw ModelError(damaged);
        const QJsonArray shape = t.value("shape").toArray();
        if (shape.isEmpty() || shape.size() > 4)
            throw ModelError(damaged);
        for (const auto &d : shape) {
            // The default of -1 makes an entry that is not a number fail the range check.
            const double v = d.toDouble(-1);
            if (v < 1 || v > double(kMaxDimension) || v != std::floor(v))
                throw ModelError(damaged);
            view.shape.push_back(int64_t(v));
        }
        if (view.count() > (int64_t(1) << 34))
            throw ModelError(damaged);
        // A missing offset also becomes -1 and is refused; the upper limit keeps the conversion to
        // an integer in range.
        const double offsetValue = t.value("offset").toDouble(-1);
        if (offsetValue < 0 || offsetValue != std::floor(offsetValue) || offsetValue > double(size))
            throw ModelError(damaged);
        const int64_t offset = dataStart + int64_t(offsetValue);
        // The mapping begins on a page boundary, so a multiple of 64 in the file is also an
        // aligned address for the floats.
        if (offset % kAlignment != 0 || offset + byteSize(view.type, view.shape) > size)
            throw ModelError(damaged);
        const uchar *p = base + offset;
        // Nothing is copied: the pointers lead into the mapping, and only those belonging to the
        // type are set here.
        if (view.type == TensorType::Float32) {
            view.values = reinterpret_cast<const float *>(p);
        } else {
            view.scales = reinterpret_cast<const float *>(p);
            view.quantized = reinterpret_cast<const int8_t *>(p + alignUp(view.shape[0] * 4));
        }
        model->tensors_.emplace(it.key().toStdString(), std::move(view));
    }
    return model;
}

// The shape must match in every dimension, so [400] does not satisfy [1,400]. The type is not
// compared, which leaves that check to the caller, as MelFrontEnd::load does.
const TensorView &ModelFile::tensor(const std::string &name, const std::vector<int64_t> &shape) const
{
    const auto it = tensors_.find(name);
    if (it == tensors_.end())
        throw ModelError(QStringLiteral("The speech model file %1 lacks the tensor %2.")
                             .arg(QFileInfo(path()).fileName(), QString::fromStdString(name)));
    if (it->second.shape != shape)
        throw ModelError(QStringLiteral("The tensor %1 of %2 has the shape %3 instead of %4.")
                             .arg(QString::fromStdString(name), QFileInfo(path()).fileName(),
                                  shapeText(it->second.shape), shapeText(shape)));
    return it->second;
}

} // namespace qs::speech
