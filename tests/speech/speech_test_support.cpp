/*
 * Runs the Python tools as child processes, builds a throwaway model by handing a generator
 * script's output to the converter, and supplies 16 kHz signals and raw float files for tests.
 * Model building depends on the tool runner: a script that fails records a test failure and
 * throws, so the conversion is not reached. The float files hold bare values in the machine's byte
 * order, with no header.
 */
#include "speech_test_support.h"

#include "speech/converter.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>

namespace speechtest {

QByteArray runTool(const QString &script, const QStringList &args)
{
    QProcess p;
    // numpy's own BLAS threads would only crowd the tests running beside this one.
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("OPENBLAS_NUM_THREADS", "1");
    env.insert("OMP_NUM_THREADS", "1");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QS_SPEECH_PYTHON), QStringList{QDir(QStringLiteral(QS_SPEECH_TOOLS)).filePath(script)} + args);
    // A program that never started also makes waitForFinished() return false, so a missing
    // interpreter ends here as well as a run longer than 60 seconds.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << script.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        throw std::runtime_error("tool failed");
    }
    return p.readAllStandardOutput();
}

std::unique_ptr<TinyModel> makeTinyModel(const QStringList &generatorArgs)
{
    auto m = std::make_unique<TinyModel>();
    runTool("make_test_model.py", QStringList{m->hub()} + generatorArgs);
    qs::speech::convertCheckpoint(m->hub(), m->variant(), qs::speech::WeightStorage::Float32);
    return m;
}

std::vector<float> testSignal(double seconds, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    std::vector<float> s(size_t(seconds * 16000));
    // Loudness steps up every 8000 samples, half a second: the tone's amplitude goes 0.1, 0.2, 0.3
    // and starts again at 0.1.
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = 0.3f * float(std::sin(2 * M_PI * 440.0 * double(i) / 16000.0)) * float(1 + (i / 8000) % 3) / 3
               + noise(rng);
    return s;
}

void writeFloats(const QString &path, const std::vector<float> &values)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write floats");
    f.write(reinterpret_cast<const char *>(values.data()), qint64(values.size() * 4));
}

std::vector<float> readFloats(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read floats");
    const QByteArray data = f.readAll();
    // Whole floats only: 10 bytes give 2 values.
    std::vector<float> v(size_t(data.size()) / 4);
    std::memcpy(v.data(), data.constData(), v.size() * 4);
    return v;
}

} // namespace speechtest
