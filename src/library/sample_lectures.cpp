/*
 * Builds the sample library: six made-up lectures dated relative to a given moment. Their contents
 * sit in static row tables, tied to a lecture by a number from 1 to 6. sampleLectures walks its
 * own rows and for each number picks up the sections and reels, which are built once and shared by
 * later calls, and the transcripts, which are parsed anew. SampleTranscript::parse turns marked-up
 * text into words and pauses with times.
 */
#include "library/sample_lectures.h"

#include <QTimeZone>

#include <cmath>
#include <map>

using namespace Qt::StringLiterals;

namespace qs {
namespace {

// One notes section before it gets an identifier. lecture is the position, counted from 1, of the
// lecture in the rows of sampleLectures, and means the same in the other row types. Nothing checks
// it: a number without a lecture just goes unused.
struct SectionRow {
    int lecture;
    QString heading;
    double start;
    double end;
    BoardTopic topic;
    QStringList keyPoints;
};

// start and duration are seconds within the lecture, so the reel at 1012 with duration 38 runs to
// 1050. Its captions are not here: sampleReels takes them from the CaptionRow at the same
// position.
struct ReelRow {
    int lecture;
    QString title;
    double start;
    double duration;
    KeepDecision decision;
    int highlightedWord;
    BoardTopic topic;
    double cropFocus;
};

// One caption in three scripts. lecture only helps a reader line the rows up with reelRows;
// sampleReels matches by position and does not read it.
struct CaptionRow {
    int lecture;
    QString hinglish;
    QString hindi;
    QString english;
};

// One paragraph in one script. text uses the small markup that SampleTranscript::parse reads:
// _word_ marks a filler and [2.4] a pause of 2.4 seconds, each set off by spaces.
struct TranscriptRow {
    int lecture;
    CaptionScript script;
    double start;
    QString text;
};

const QList<SectionRow> &sectionRows()
{
    // Sections of a lecture follow one another without gaps: each start equals the end before it,
    // and the last end is the lecture's duration, such as 2712 for lecture 1. Keep these in step
    // when a duration changes. Lectures 2 and 5, one still processing and one failed, have no
    // rows.
    static const QList<SectionRow> rows{
        {1, u"What recursion means"_s, 0, 400, BoardTopic::recursion, {u"A recursive function solves a problem by calling itself on a smaller version of the same problem."_s, u"Each call waits for the smaller call to finish, then combines the result."_s, u"Every recursive solution needs two parts: a base case and a recursive case."_s}},
        {1, u"Factorial, step by step"_s, 400, 920, BoardTopic::recursion, {u"fact(n) = n × fact(n − 1), so fact(4) = 4 × 3 × 2 × 1 = 24."_s, u"The problem gets smaller on every call: 4, 3, 2, 1."_s, u"Write the trace on paper once; it makes the call order obvious."_s, u"fact(0) is defined as 1, which keeps the formula consistent."_s}},
        {1, u"The base case"_s, 920, 1445, BoardTopic::recursion, {u"The base case is the input where the function returns without calling itself."_s, u"Without a base case the calls never stop."_s, u"Check the base case first in the function, before the recursive call."_s}},
        {1, u"Call stack and stack overflow"_s, 1445, 2010, BoardTopic::complexity, {u"Each call is pushed on the call stack until it returns."_s, u"Too many waiting calls fill the stack: that is a stack overflow."_s, u"Deep recursion (thousands of calls) may need an iterative version instead."_s, u"Common exam question: trace the stack for fact(3)."_s}},
        {1, u"The trick: base case first"_s, 2010, 2712, BoardTopic::recursion, {u"Write the base case, then trust the recursive call for the smaller input."_s, u"Ask: what is the smallest input, and how does n relate to n − 1?"_s, u"Practise with sum of digits, power(x, n) and reversing a string."_s}},
        {3, u"What a join does"_s, 0, 420, BoardTopic::sql, {u"A join combines rows from two tables using a shared column."_s, u"Most joins match a primary key (users.id) to a foreign key (orders.user_id)."_s, u"Always say which column links the tables with ON."_s}},
        {3, u"INNER JOIN vs LEFT JOIN"_s, 420, 1278, BoardTopic::sql, {u"INNER JOIN returns only rows that match in both tables."_s, u"LEFT JOIN returns every row from the left table; missing matches become NULL."_s, u"Use LEFT JOIN to find users with no orders: WHERE o.id IS NULL."_s, u"Interviewers often ask you to draw the Venn diagram."_s}},
        {4, u"Sides of a right triangle"_s, 0, 900, BoardTopic::trigonometry, {u"The hypotenuse is the side opposite the right angle."_s, u"Perpendicular and base depend on which angle θ you pick."_s, u"sin θ = P / H, cos θ = B / H, tan θ = P / B."_s}},
        {4, u"Remembering the ratios"_s, 900, 2285, BoardTopic::trigonometry, {u"Memory trick: Some People Have Curly Black Hair Through Proper Brushing"_s, u"tan θ = sin θ / cos θ."_s, u"Practise with the 3-4-5 triangle."_s}},
        {6, u"Why water is bent"_s, 0, 52, BoardTopic::chemistry, {u"Oxygen has two lone pairs that push the bonds closer."_s, u"The H–O–H angle is about 104.5°, not 180°."_s}},
    };
    return rows;
}

const QList<ReelRow> &reelRows()
{
    // Rows are grouped by lecture but need not follow time: lecture 1 goes 1012, 455, 2051, 1530.
    // This is the order the reels take in the lecture, and a change to it has to be made in
    // captionRows as well.
    static const QList<ReelRow> rows{
        {1, u"Why the base case matters"_s, 1012, 38, KeepDecision::kept, 4, BoardTopic::recursion, 0.78},
        {1, u"fact(4) in 40 seconds"_s, 455, 44, KeepDecision::kept, 0, BoardTopic::recursion, 0.45},
        {1, u"The one trick for recursion"_s, 2051, 31, KeepDecision::undecided, 0, BoardTopic::recursion, 0.3},
        {1, u"Stack overflow, explained"_s, 1530, 49, KeepDecision::undecided, 1, BoardTopic::complexity, 0.6},
        {3, u"INNER JOIN in one diagram"_s, 312, 42, KeepDecision::kept, 1, BoardTopic::sql, 0.5},
        {3, u"LEFT JOIN and NULLs"_s, 640, 36, KeepDecision::undecided, 5, BoardTopic::sql, 0.25},
        {3, u"The interview question"_s, 980, 53, KeepDecision::discarded, 0, BoardTopic::sql, 0.7},
        {4, u"sin, cos, tan in 30 seconds"_s, 140, 33, KeepDecision::kept, 0, BoardTopic::trigonometry, 0.5},
        {4, u"The memory trick"_s, 410, 27, KeepDecision::undecided, 3, BoardTopic::trigonometry, 0.2},
        {4, u"Why tan is sin over cos"_s, 1210, 45, KeepDecision::undecided, 4, BoardTopic::trigonometry, 0.8},
        {4, u"The 3-4-5 triangle"_s, 1702, 38, KeepDecision::undecided, 4, BoardTopic::trigonometry, 0.55},
        {4, u"Hypotenuse, always opposite 90°"_s, 1990, 24, KeepDecision::undecided, 0, BoardTopic::trigonometry, 0.35},
    };
    return rows;
}

const QList<CaptionRow> &captionRows()
{
    // Twelve rows for the twelve reels, in the same order. A row missing in the middle would shift
    // the later captions to the wrong reels, and a shorter list would make sampleReels index past
    // its end.
    static const QList<CaptionRow> rows{
        {1, u"Base case ke bina recursion kabhi rukega nahi"_s, u"base case के बिना recursion कभी रुकेगा नहीं"_s, u"Without a base case recursion never stops"_s},
        {1, u"fact(4) ka matlab hai 4 into fact(3)"_s, u"fact(4) का मतलब है 4 गुणा fact(3)"_s, u"fact(4) means 4 times fact(3)"_s},
        {1, u"Trick yeh hai: pehle base case likho"_s, u"trick यह है: पहले base case लिखो"_s, u"The trick is: write the base case first"_s},
        {1, u"Stack overflow tab aata hai jab calls rukti nahi"_s, u"stack overflow तब आता है जब calls रुकती नहीं"_s, u"Stack overflow happens when calls never stop"_s},
        {3, u"INNER JOIN sirf matching rows deta hai"_s, u"INNER JOIN सिर्फ़ matching rows देता है"_s, u"INNER JOIN only returns matching rows"_s},
        {3, u"Match na ho toh NULL aata hai"_s, u"match न हो तो NULL आता है"_s, u"No match means you get NULL"_s},
        {3, u"Interview mein yeh pakka poochenge"_s, u"interview में यह पक्का पूछेंगे"_s, u"They will surely ask this in interviews"_s},
        {4, u"Sin theta matlab perpendicular upon hypotenuse"_s, u"sin theta मतलब perpendicular upon hypotenuse"_s, u"Sin theta is perpendicular over hypotenuse"_s},
        {4, u"Yaad rakhne ka trick: Some People Have Curly Black Hair Through Proper Brushing"_s, u"याद रखने का trick: सम पीपल हैव कर्ली ब्लैक हेयर थ्रू प्रॉपर ब्रशिंग"_s, u"The memory trick: Some People Have Curly Black Hair Through Proper Brushing"_s},
        {4, u"Teeno ek hi triangle se aate hain"_s, u"तीनों एक ही triangle से आते हैं"_s, u"All three come from the same triangle"_s},
        {4, u"3 4 5 wala triangle sabse easy hai"_s, u"3 4 5 वाला triangle सबसे easy है"_s, u"The 3 4 5 triangle is the easiest"_s},
        {4, u"Hypotenuse hamesha 90 degree ke saamne"_s, u"hypotenuse हमेशा 90 degree के सामने"_s, u"The hypotenuse is always opposite 90 degrees"_s},
    };
    return rows;
}

const QList<TranscriptRow> &transcriptRows()
{
    // Rows of one lecture and script must stand in order of start, since they become paragraphs in
    // the order found. Lecture 1 has all three scripts; the others have hinglish only, so their
    // transcripts hold no entry for hindi or english.
    static const QList<TranscriptRow> rows{
        {1, CaptionScript::hinglish, 0, u"Okay toh _umm_ aaj hum recursion padhenge. _Matlab_ ek function jo khud ko call karta hai. [2.4] Simple hai, darna nahi hai."_s},
        {1, CaptionScript::hinglish, 412, u"Ab dekho, factorial lete hain. fact(4) ka matlab hai 4 into fact(3). _Toh_ har baar problem chhoti hoti jaati hai. [1.8]"_s},
        {1, CaptionScript::hinglish, 960, u"_Basically_ sabse important cheez hai base case. Base case ke bina recursion kabhi rukega nahi, aur stack overflow aa jayega. _Haan_ yeh exam mein zaroor aata hai."_s},
        {1, CaptionScript::hinglish, 1450, u"_So_ trick yeh hai: pehle base case likho, phir recursive call. [3.1] Ek baar yeh aadat ban gayi, toh recursion se dar khatam."_s},
        {1, CaptionScript::hindi, 0, u"ठीक है तो _उम्म_ आज हम recursion पढ़ेंगे। _मतलब_ एक function जो ख़ुद को call करता है। [2.4] आसान है, डरना नहीं है।"_s},
        {1, CaptionScript::hindi, 412, u"अब देखो, factorial लेते हैं। fact(4) का मतलब है 4 गुणा fact(3)। _तो_ हर बार problem छोटी होती जाती है। [1.8]"_s},
        {1, CaptionScript::hindi, 960, u"_बेसिकली_ सबसे ज़रूरी चीज़ है base case। base case के बिना recursion कभी रुकेगा नहीं, और stack overflow आ जाएगा। _हाँ_ यह exam में ज़रूर आता है।"_s},
        {1, CaptionScript::hindi, 1450, u"_सो_ trick यह है: पहले base case लिखो, फिर recursive call। [3.1] एक बार यह आदत बन गई, तो recursion से डर ख़त्म।"_s},
        {1, CaptionScript::english, 0, u"Okay _umm_ today we will study recursion. _Basically_ a function that calls itself. [2.4] It is simple, nothing to be scared of."_s},
        {1, CaptionScript::english, 412, u"Now look, let's take factorial. fact(4) means 4 times fact(3). _So_ every time the problem gets smaller. [1.8]"_s},
        {1, CaptionScript::english, 960, u"The most important thing is the base case. Without a base case recursion never stops, and you get a stack overflow. _Yeah_ this always comes in the exam."_s},
        {1, CaptionScript::english, 1450, u"_So_ the trick is: write the base case first, then the recursive call. [3.1] Once this becomes a habit, the fear of recursion is gone."_s},
        {2, CaptionScript::hinglish, 0, u"Good morning _umm_ aaj Newton ke teen laws dekhenge. Pehla law, inertia. _Matlab_ jab tak force nahi lagega, object apni state nahi chhodega. [2.2]"_s},
        {2, CaptionScript::hinglish, 380, u"Second law sabse important hai: F equals m a. _Toh_ mass double karo, same force pe acceleration aadha."_s},
        {3, CaptionScript::hinglish, 0, u"_Toh_ joins ka simple idea hai: do tables ko ek common column se jodna. [1.6] INNER JOIN sirf matching rows deta hai."_s},
        {3, CaptionScript::hinglish, 300, u"LEFT JOIN mein left table ki saari rows aati hain, _basically_ match na ho toh NULL aata hai. _Haan_ interview mein yeh pakka poochenge."_s},
        {4, CaptionScript::hinglish, 0, u"Right angle triangle lo. _Umm_ sin theta matlab perpendicular upon hypotenuse. [2.0] Isko yaad rakhne ka trick hai: Some People Have Curly Black Hair Through Proper Brushing."_s},
        {4, CaptionScript::hinglish, 420, u"Cos theta base upon hypotenuse, _aur_ tan theta perpendicular upon base. _Toh_ teeno ek hi triangle se aate hain."_s},
        {5, CaptionScript::hinglish, 0, u"Big-O _matlab_ input badhne pe time kitna badhta hai. [1.9] Loop ke andar loop, toh n square."_s},
        {5, CaptionScript::hinglish, 260, u"Recursion mein har call do calls banaye, toh 2 to the power n. _Basically_ yeh bahut slow hai."_s},
        {6, CaptionScript::hinglish, 0, u"Achha toh _haan_ yeh doubt tha ki water bent kyun hai. Do lone pairs hain oxygen pe, wahi bonds ko push karte hain. Angle 104.5 degree aata hai."_s},
    };
    return rows;
}

// Sections and reels of each lecture, made once so their identifiers hold for the process.
const std::map<int, QList<NotesSection>> &sampleSections()
{
    // A function-local static is built on the first call, once even with several threads, and
    // lives until the program ends, so the returned reference stays valid.
    static const std::map<int, QList<NotesSection>> sections = [] {
        std::map<int, QList<NotesSection>> byLecture;
        // The index operator makes an empty list at a lecture's first row, and append keeps the
        // row order. A lecture without rows gets no key, which is why sampleLectures compares the
        // result of find with end.
        for (const SectionRow &r : sectionRows())
            byLecture[r.lecture].append(
                NotesSection{QUuid::createUuid(), r.heading, r.keyPoints, r.start, r.end, r.topic, {}});
        return byLecture;
    }();
    return sections;
}

const std::map<int, QList<Reel>> &sampleReels()
{
    static const std::map<int, QList<Reel>> reels = [] {
        std::map<int, QList<Reel>> byLecture;
        const QList<CaptionRow> &captions = captionRows();
        // i walks two lists at once: reel 4, the INNER JOIN diagram, takes caption 4, the one
        // about matching rows.
        for (qsizetype i = 0; i < reelRows().size(); ++i) {
            const ReelRow &r = reelRows()[i];
            const CaptionRow &c = captions[i];
            byLecture[r.lecture].append(Reel(QUuid::createUuid(), r.title, r.start, r.duration,
                                             {{CaptionScript::hinglish, c.hinglish},
                                              {CaptionScript::hindi, c.hindi},
                                              {CaptionScript::english, c.english}},
                                             r.highlightedWord, r.decision, r.topic, r.cropFocus));
        }
        return byLecture;
    }();
    return reels;
}

// Built anew on each call, unlike sections and reels: parse numbers the tokens from 0 in a fixed
// way, so there are no random identifiers that would have to be kept.
std::map<CaptionScript, QList<TranscriptParagraph>> sampleTranscripts(int lecture)
{
    std::map<CaptionScript, std::pair<QStringList, QList<double>>> lines;
    for (const TranscriptRow &r : transcriptRows()) {
        if (r.lecture != lecture)
            continue;
        lines[r.script].first.append(r.text);
        lines[r.script].second.append(r.start);
    }
    std::map<CaptionScript, QList<TranscriptParagraph>> transcripts;
    // Each script is parsed by itself, so token numbers begin at 0 in each, and the same number
    // need not mean the same word in two scripts.
    for (const auto &[script, texts] : lines)
        transcripts[script] = SampleTranscript::parse(texts.first, texts.second);
    return transcripts;
}

// now moved by whole days, at the given local time of day; a time in a
// daylight-saving gap moves on to the next valid time.
QDateTime sampleDate(const QDateTime &now, int dayOffset, QTime time)
{
    // The day is counted in local time: with now at 20:00 UTC and a zone of +05:30 it is already
    // 01:30 of the next day, and offset 0 means that day.
    const QDate day = now.toLocalTime().date().addDays(dayOffset);
    if (!day.isValid())
        return now;
    QDateTime date(day, time);
    if (!date.isValid())
        return QDateTime(day, time.addSecs(3600));
    return date;
}

} // namespace

Account sampleAccount() { return Account(u"teacher@example.com"_s); }

// Lectures get new identifiers on every call, while their sections and reels keep those made on
// first use. Two calls in one process thus give lectures that cannot be matched by id, so take an
// id from the list that is actually in use.
QList<Lecture> sampleLectures(const QDateTime &now)
{
    struct Row {
        QString title;
        int day;
        QTime time;
        double duration;
        LectureStatus status;
        BoardTopic topic;
        NotesMode mode;
        int pages;
        double savings;
    };
    // A row's position is its lecture number: the SQL class stands third and so owns the rows
    // marked 3. Inserting or moving a row here means renumbering the other tables. The rows also
    // run from newest to oldest, the order LectureStore shows.
    const Row rows[] = {
        {u"Recursion: notes for tomorrow"_s, 0, QTime(10, 30), 2712, LectureStatus::ready(), BoardTopic::recursion,
         NotesMode::ai, 6, 220},
        {u"Class 11 Physics: Newton's laws"_s, 0, QTime(8, 5), 3160,
         LectureStatus::processing(ProcessingStep::findingBoard, 0.42, 6), BoardTopic::physics, NotesMode::ai, 0, 0},
        {u"SQL joins in 20 minutes"_s, -1, QTime(18, 5), 1278, LectureStatus::ready(), BoardTopic::sql,
         NotesMode::ai, 3, 112},
        {u"Trigonometry basics"_s, -3, QTime(9, 15), 2285, LectureStatus::ready(), BoardTopic::trigonometry,
         NotesMode::basic, 4, 178},
        {u"Big-O for interview prep"_s, -4, QTime(20, 40), 1904,
         LectureStatus::failed(ProcessingStep::cuttingReels, FailureReason::renderFailed), BoardTopic::complexity,
         NotesMode::ai, 0, 0},
        {u"Chemical bonding: one quick doubt"_s, -6, QTime(17, 0), 52, LectureStatus::ready(),
         BoardTopic::chemistry, NotesMode::basic, 1, 0},
    };
    QList<Lecture> lectures;
    int number = 1;
    for (const Row &r : rows) {
        const auto sections = sampleSections().find(number);
        const auto reels = sampleReels().find(number);
        lectures.append(Lecture(QUuid::createUuid(), r.title, sampleDate(now, r.day, r.time), r.duration, r.status,
                                r.topic, r.mode, CaptionScript::hinglish,
                                sections == sampleSections().end() ? QList<NotesSection>{} : sections->second,
                                reels == sampleReels().end() ? QList<Reel>{} : reels->second,
                                sampleTranscripts(number), r.savings, false, r.pages, std::nullopt, std::nullopt,
                                false));
        ++number;
    }
    return lectures;
}

namespace SampleTranscript {

// Splits each text at spaces and lays the pieces on a clock that begins at the paragraph's start;
// a word moves it by secondsPerWord, a pause by its own length. In the first hinglish paragraph of
// lecture 1, 16 words come before [2.4], so the pause is token 16 and begins at 16 *
// secondsPerWord, and “Simple” follows 2.4 seconds later.
QList<TranscriptParagraph> parse(const QStringList &texts, const QList<double> &starts)
{
    QList<TranscriptParagraph> paragraphs;
    // Declared outside the loop so that token numbers run on through all paragraphs and do not
    // repeat within one result.
    int counter = 0;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // Texts beyond the given starts are placed by their index, 300 seconds apart, so the third
        // one begins at 600.
        const double start = i < starts.size() ? starts[i] : double(i) * 300.0;
        double clock = start;
        QList<TranscriptToken> tokens;
        for (const QString &piece : texts[i].split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (piece.size() >= 2 && piece.startsWith(QLatin1Char('[')) && piece.endsWith(QLatin1Char(']'))) {
                const QString inside = piece.mid(1, piece.size() - 2);
                bool ok = false;
                const double seconds = inside.toDouble(&ok);
                if (ok && std::isfinite(seconds) && inside.trimmed() == inside) {
                    tokens.append(TranscriptToken::pause(counter++, clock, seconds));
                    clock += seconds;
                    continue;
                }
            }
            // A filler opens with an underscore and has a second one later, so “_Toh_” counts, and
            // so would “_Toh_,” with a comma. A leading underscore alone does not.
            const bool filler = piece.startsWith(QLatin1Char('_')) && piece.indexOf(QLatin1Char('_'), 1) > 0;
            QString text = piece;
            // Every underscore goes, not only the marks, so a word cannot contain one: “a_b” comes
            // out as “ab”.
            text.remove(QLatin1Char('_'));
            tokens.append(TranscriptToken::word(counter++, text, clock, clock + secondsPerWord, filler));
            clock += secondsPerWord;
        }
        // An empty text still gives a paragraph, without tokens, so paragraph numbers match the
        // positions in texts.
        paragraphs.append(TranscriptParagraph{static_cast<int>(i), start, tokens});
    }
    return paragraphs;
}

// The whole text is one paragraph, so only the first start matters and an empty list puts it at 0.
// The explicit QStringList picks the overload above.
QList<TranscriptParagraph> parse(const QString &text, const QList<double> &starts)
{
    return parse(QStringList{text}, starts);
}

} // namespace SampleTranscript

} // namespace qs
