#pragma once

#include "app/app_model.h"
#include "library/lecture_store.h"
#include "library/sample_lectures.h"
#include "ui/kit/scheduler.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

namespace sampletest {

// A ready sample-style class (no folder) of 2712 s with 220 s of savings,
// sections at 0, 600 and 1500 s, and the given transcripts.
inline qs::Lecture sampleClass(std::map<qs::CaptionScript, QList<qs::TranscriptParagraph>> transcripts = {},
                               qs::CaptionScript script = qs::CaptionScript::hinglish)
{
    QList<qs::NotesSection> sections;
    for (double start : {0.0, 600.0, 1500.0})
        sections.append(qs::NotesSection{QUuid::createUuid(), QStringLiteral("Section"), {}, start, start + 600,
                                         qs::BoardTopic::recursion, {}});
    return qs::Lecture(QUuid::createUuid(), QStringLiteral("Recursion: notes for tomorrow"),
                       QDateTime(QDate(2026, 12, 19), QTime(10, 30)), 2712, qs::LectureStatus::ready(),
                       qs::BoardTopic::recursion, qs::NotesMode::ai, script, sections, {}, std::move(transcripts), 220,
                       false, 6, std::nullopt, std::nullopt, false);
}

// A sample-mode app model over the given classes, with its settings and
// library folder in a temporary folder.
struct SampleFixture {
    QTemporaryDir dir;
    std::shared_ptr<QSettings> settings =
        std::make_shared<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    std::shared_ptr<qs::LectureStore> store;
    std::unique_ptr<qs::AppModel> model;
    qs::ManualScheduler scheduler;

    explicit SampleFixture(QList<qs::Lecture> lectures)
        : store(std::make_shared<qs::LectureStore>(std::move(lectures)))
    {
        qs::AppModel::Collaborators c;
        c.store = store;
        c.defaults = settings;
        model = std::make_unique<qs::AppModel>(std::move(c));
    }

    QString id(int index = 0) const { return store->lectures().at(index).id.toString(QUuid::WithoutBraces); }
    qs::Lecture lecture(int index = 0) const { return store->lectures().at(index); }
    // Every file under the temporary folder but the settings.
    QStringList files() const
    {
        QStringList found;
        QDir root(dir.path());
        for (const QFileInfo &info : root.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            if (!info.fileName().startsWith(QStringLiteral("settings.ini")))
                found << info.fileName();
        return found;
    }
};

} // namespace sampletest
