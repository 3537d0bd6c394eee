#pragma once

#include "platform/qs_error.h"

#include <QFile>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qs::speech {

// A model file that is missing, damaged or of another kind.
class ModelError : public QsError {
public:
    using QsError::QsError;
};

// Our weight file: "QSWM", a version, a JSON header with the configuration
// and the tensor table, then 64-byte aligned tensor data. Float tensors are
// little-endian 32-bit; 8-bit tensors hold one float scale per row followed
// by the row-major int8 values.
enum class TensorType { Float32, Int8Rows };

struct TensorData {
    TensorType type = TensorType::Float32;
    std::vector<int64_t> shape;
    std::vector<float> values;   // Float32
    std::vector<float> scales;   // Int8Rows: shape[0] values
    std::vector<int8_t> quantized;
};

// Symmetric per-row 8-bit quantisation of a row-major matrix (rows = shape[0]).
TensorData quantizeRows(std::vector<float> values, std::vector<int64_t> shape);

// A tensor to be written: its type and shape, and what makes its values when
// the writer gets to it (so a whole model never sits in memory at once).
struct TensorSource {
    TensorType type = TensorType::Float32;
    std::vector<int64_t> shape;
    std::function<TensorData()> make;
};

// Writes a weight file atomically (temporary file and rename). Throws FileError.
void writeModelFile(const QString &path, const QString &kind, const QJsonObject &config,
                    const std::map<std::string, TensorSource> &tensors);

struct TensorView {
    TensorType type = TensorType::Float32;
    std::vector<int64_t> shape;
    const float *values = nullptr;
    const float *scales = nullptr;
    const int8_t *quantized = nullptr;
    int64_t count() const;
};

// A weight file mapped read-only into memory; views stay valid while it lives.
class ModelFile {
public:
    // Throws ModelError when the file is missing, truncated, of another kind or
    // malformed, FileError when an existing file cannot be opened or mapped.
    static std::unique_ptr<ModelFile> open(const QString &path, const QString &kind);

    const QJsonObject &config() const { return config_; }
    bool has(const std::string &name) const { return tensors_.count(name) > 0; }
    // Throws ModelError when the tensor is missing or its shape differs.
    const TensorView &tensor(const std::string &name, const std::vector<int64_t> &shape) const;
    QString path() const { return file_.fileName(); }

private:
    QFile file_;
    QJsonObject config_;
    std::map<std::string, TensorView> tensors_;
};

} // namespace qs::speech
