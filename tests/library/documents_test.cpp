/*
 * Checks that notes and reels documents survive a trip to disk and that damaged or ill-typed JSON
 * is refused. The helpers build small documents with fresh random ids, so a test keeps the
 * instance it wrote and compares what is read back with it. The rejection tests start from one
 * valid JSON object, change a single thing in a copy, write it over the same file and read again.
 * The write-failure tests put a NaN or an infinity into a document and then look at what the
 * folder holds.
 */
#include "library/notes_document.h"
#include "library/reels_document.h"
#include "platform/json.h"
#include "platform/qs_error.h"
#include "support/test_support.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "print_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace qs;

namespace {

// Two calls give sections that differ in their id even with the same times, so equality holds
// between copies of one section and not between two calls.
NotesSection section(double start = 0, double end = 60)
{
    return NotesSection{QUuid::createUuid(), "Heading", {"one", "two"}, start, end, BoardTopic::sql,
                        {"snapshots/001.jpg"}};
}

// The sections follow on from each other, 0 to 60 and 60 to 120. The last two arguments are the
// no-writing flag and the page count, and aiSkipped stays unset.
NotesDocument notes()
{
    return NotesDocument(NotesMode::ai, CaptionScript::hindi, {section(), section(60, 120)}, false, 3);
}

ReelClip clip(std::optional<QString> picture = std::nullopt)
{
    const QUuid id = QUuid::createUuid();
    // Duration 25 is shorter than the span of 30 from 10 to 40, so a reader that worked it out
    // from start and end would fail the round trip.
    return ReelClip{id, "Why", 10, 40, 25, KeepDecision::kept, picture};
}

// Keys of the top-level object and the first element of an array under arrayKey, in file order.
QStringList keysInFileOrder(const QByteArray &bytes, const QStringList &candidates)
{
    QList<std::pair<qsizetype, QString>> found;
    for (const QString &k : candidates) {
        // The first quoted occurrence anywhere in the bytes counts, at whatever depth, so a
        // candidate should not also turn up earlier as a value.
        const qsizetype at = bytes.indexOf(("\"" + k + "\"").toUtf8());
        // A key that is not in the file is dropped, so comparing the result with the full list
        // checks presence as well as order.
        if (at >= 0)
            found.append({at, k});
    }
    // Pairs sort by position first, which turns the order of the candidates into the order in the
    // file.
    std::sort(found.begin(), found.end());
    QStringList keys;
    for (const auto &f : found)
        keys.append(f.second);
    return keys;
}

} // namespace

TEST(NotesDocumentFile, PrettySortedAndRoundTrips)
{
    QTemporaryDir dir;
    NotesDocument doc = notes();
    doc.sections[0].snapshots = {"snapshots/sub/001.jpg"};
    doc.write(dir.path());
    const QByteArray bytes = qstest::readFile(QDir(dir.path()).filePath("notes.json"));
    EXPECT_TRUE(bytes.contains("\n    "));
    EXPECT_FALSE(bytes.contains("aiSkipped"));
    EXPECT_EQ(keysInFileOrder(bytes, {"mode", "noWritingDetected", "pageCount", "script", "sections", "version"}),
              QStringList({"mode", "noWritingDetected", "pageCount", "script", "sections", "version"}));
    EXPECT_TRUE(bytes.contains(uuidText(doc.sections[0].id).toUtf8()));
    const auto back = NotesDocument::read(dir.path());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, doc);
    EXPECT_FALSE(back->aiSkipped);

    doc.aiSkipped = "You were offline.";
    doc.write(dir.path());
    EXPECT_EQ(NotesDocument::read(dir.path())->aiSkipped, "You were offline.");
}

TEST(NotesDocumentFile, RejectsAndTolerates)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("notes.json");
    EXPECT_FALSE(NotesDocument::read(dir.path()));
    qstest::writeFile(path, "");
    EXPECT_FALSE(NotesDocument::read(dir.path()));

    const NotesDocument original = notes();
    const QJsonObject good = QJsonDocument::fromJson(original.encode()).object();
    // Writes a changed copy of the good object and hands back what the reader makes of it; good
    // itself stays as it was, so changes do not add up.
    const auto variant = [&](auto change) {
        QJsonObject o = good;
        change(o);
        qstest::writeFile(path, QJsonDocument(o).toJson());
        return NotesDocument::read(dir.path());
    };
    struct Case {
        const char *name;
        std::function<void(QJsonObject &)> change;
    };
    // Of the two wide numbers, 4294967298 is 2 to the 32nd plus 2 and would become a believable 2
    // if cut to 32 bits, while 2147483648 is one more than the largest int. A JSON number here is
    // a double, so both arrive intact and must be refused for their range.
    const Case rejects[] = {
        {"mode AI", [](QJsonObject &o) { o["mode"] = "AI"; }},
        {"mode other", [](QJsonObject &o) { o["mode"] = "server"; }},
        {"script unknown", [](QJsonObject &o) { o["script"] = "urdu"; }},
        {"no pageCount", [](QJsonObject &o) { o.remove("pageCount"); }},
        {"no version", [](QJsonObject &o) { o.remove("version"); }},
        {"pageCount text", [](QJsonObject &o) { o["pageCount"] = "3"; }},
        {"pageCount wider than an int", [](QJsonObject &o) { o["pageCount"] = 4294967298.0; }},
        {"version wider than an int", [](QJsonObject &o) { o["version"] = 2147483648.0; }},
        {"aiSkipped number", [](QJsonObject &o) { o["aiSkipped"] = 1; }},
        {"section without snapshots",
         [](QJsonObject &o) {
             // The array and the object taken out here are copies, so the changed section must be
             // put back into the array and the array back into the object.
             QJsonArray s = o["sections"].toArray();
             QJsonObject first = s[0].toObject();
             first.remove("snapshots");
             s[0] = first;
             o["sections"] = s;
         }},
        {"section bad topic",
         [](QJsonObject &o) {
             QJsonArray s = o["sections"].toArray();
             QJsonObject first = s[0].toObject();
             first["topic"] = "Empty";
             s[0] = first;
             o["sections"] = s;
         }},
        {"section bad id",
         [](QJsonObject &o) {
             QJsonArray s = o["sections"].toArray();
             QJsonObject first = s[0].toObject();
             first["id"] = "not-a-uuid";
             s[0] = first;
             o["sections"] = s;
         }},
    };
    for (const Case &c : rejects) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(variant(c.change));
    }
    // The version is required and must fit an int, yet 7 reads and is kept as it stands.
    const auto seven = variant([](QJsonObject &o) { o["version"] = 7; });
    ASSERT_TRUE(seven);
    EXPECT_EQ(seven->version, 7);
    const auto extra = variant([](QJsonObject &o) {
        o["extra"] = 1;
        QJsonArray s = o["sections"].toArray();
        QJsonObject first = s[0].toObject();
        first["colour"] = "red";
        s[0] = first;
        o["sections"] = s;
        // A null aiSkipped counts as absent, while the number 1 above is refused.
        o["aiSkipped"] = QJsonValue::Null;
    });
    ASSERT_TRUE(extra);
    EXPECT_EQ(*extra, original);
    // Lower-case identifiers read too.
    const auto lower = variant([](QJsonObject &o) {
        QJsonArray s = o["sections"].toArray();
        QJsonObject first = s[0].toObject();
        first["id"] = first["id"].toString().toLower();
        s[0] = first;
        o["sections"] = s;
    });
    ASSERT_TRUE(lower);
    EXPECT_EQ(*lower, original);
}

TEST(NotesDocumentFile, NonFiniteSectionTimeLeavesTheOldFile)
{
    QTemporaryDir dir;
    notes().write(dir.path());
    const QString path = QDir(dir.path()).filePath("notes.json");
    const QByteArray before = qstest::readFile(path);
    NotesDocument bad = notes();
    // JSON has no NaN, so encoding must fail, and it must do so before the old file is touched.
    bad.sections[1].end = std::nan("");
    EXPECT_THROW(bad.write(dir.path()), JsonError);
    EXPECT_EQ(qstest::readFile(path), before);
    // Notes go straight into the lecture folder, and writing does not create that folder when it
    // is missing.
    EXPECT_THROW(notes().write(QDir(dir.path()).filePath("missing")), FileError);
    EXPECT_FALSE(QDir(dir.path()).exists("missing"));
}

TEST(ReelsDocumentFile, WritesTheFolderAndRoundTrips)
{
    QTemporaryDir dir;
    ReelsDocument doc({clip(QString("reels/ABC.jpg")), clip()});
    doc.write(dir.path());
    const QString path = QDir(dir.path()).filePath("reels/reels.json");
    const QByteArray bytes = qstest::readFile(path);
    EXPECT_TRUE(bytes.contains("\n    "));
    EXPECT_LT(bytes.indexOf("\"clips\""), bytes.indexOf("\"version\""));
    EXPECT_EQ(keysInFileOrder(bytes, {"decision", "duration", "end", "id", "picture", "start", "title"}),
              QStringList({"decision", "duration", "end", "id", "picture", "start", "title"}));
    auto back = ReelsDocument::read(dir.path());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, doc);
    EXPECT_FALSE(back->clips[1].picture);

    // A default document has no clips; it still writes a file and reads back as present but empty,
    // which differs from having no file.
    ReelsDocument empty;
    empty.write(dir.path());
    back = ReelsDocument::read(dir.path());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->clips.isEmpty());
    // Given the reels folder it looks for a nested file.
    EXPECT_FALSE(ReelsDocument::read(QDir(dir.path()).filePath("reels")));
}

TEST(ReelsDocumentFile, RejectsWrongClips)
{
    QTemporaryDir dir;
    ReelsDocument({clip()}).write(dir.path());
    const QString path = QDir(dir.path()).filePath("reels/reels.json");
    const QJsonObject good = QJsonDocument::fromJson(qstest::readFile(path)).object();
    struct Case {
        const char *name;
        const char *key;
        QJsonValue value; // undefined removes the key
    };
    const Case cases[] = {
        {"decision other", "decision", "keep"},
        {"decision capital", "decision", "Kept"},
        {"no duration", "duration", QJsonValue::Undefined},
        {"no id", "id", QJsonValue::Undefined},
        {"start text", "start", "1"},
        {"picture number", "picture", 5},
    };
    // The version sits at the top level, outside the clips, so it is tried apart from the table.
    QJsonObject wide = good;
    wide["version"] = 2147483648.0;
    qstest::writeFile(path, QJsonDocument(wide).toJson());
    EXPECT_FALSE(ReelsDocument::read(dir.path()));

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject o = good;
        QJsonArray clips = o["clips"].toArray();
        QJsonObject first = clips[0].toObject();
        if (c.value.isUndefined())
            first.remove(c.key);
        else
            first[c.key] = c.value;
        clips[0] = first;
        o["clips"] = clips;
        qstest::writeFile(path, QJsonDocument(o).toJson());
        EXPECT_FALSE(ReelsDocument::read(dir.path()));
    }
}

TEST(ReelsDocumentFile, NonFiniteFailsAfterMakingTheFolder)
{
    QTemporaryDir dir;
    ReelClip bad = clip();
    // The folder is made before the infinite duration is found out, so a failed write leaves the
    // reels folder behind but no reels.json.
    bad.duration = INFINITY;
    EXPECT_THROW(ReelsDocument({bad}).write(dir.path()), JsonError);
    EXPECT_TRUE(QDir(dir.path()).exists("reels"));
    EXPECT_FALSE(QDir(dir.path()).exists("reels/reels.json"));
}
