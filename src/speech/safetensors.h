#pragma once

#include <QFile>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qs::speech {

// A safetensors file (data only: a JSON table and raw little-endian arrays),
// mapped read-only. Throws ModelError on anything malformed.
class SafetensorsFile {
public:
    static std::unique_ptr<SafetensorsFile> open(const QString &path);

    struct Entry {
        std::string dtype; // "F32", "F16" or "BF16"
        std::vector<int64_t> shape;
        const uchar *data = nullptr;
        int64_t bytes = 0;
    };
    const std::map<std::string, Entry> &entries() const { return entries_; }
    // The tensor's values widened to 32-bit floats.
    std::vector<float> floats(const std::string &name) const;

private:
    QFile file_;
    std::map<std::string, Entry> entries_;
};

} // namespace qs::speech
