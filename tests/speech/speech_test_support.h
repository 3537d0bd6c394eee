#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace speechtest {

// Runs one of the python tools; fails the test (and throws) when it does not exit with 0.
QByteArray runTool(const QString &script, const QStringList &args);

// A tiny random model: the hub's layout in hub(), converted into variant() with its tokenizer.
struct TinyModel {
    QTemporaryDir dir;
    QString hub() const { return dir.filePath("hub"); }
    QString variant() const { return dir.filePath("variant"); }
};
std::unique_ptr<TinyModel> makeTinyModel(const QStringList &generatorArgs = {});

// A deterministic test signal: a tone with a little noise, seconds long.
std::vector<float> testSignal(double seconds, unsigned seed = 1);
void writeFloats(const QString &path, const std::vector<float> &values);
std::vector<float> readFloats(const QString &path);

} // namespace speechtest
