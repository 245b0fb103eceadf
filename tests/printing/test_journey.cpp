// A family's road through the whole core, on the real modules and a fresh data
// folder: the first start, a parent adding a paper package, a child taking a
// sample paper that a parent finishes marking, practice tests made from the
// results, a backup, and the drawings of the printed papers.
#include "core/base/clock.h"
#include "core/base/errors.h"
#include "core/progress/finishing.h"
#include "core/making/generator.h"
#include "core/marking/grading.h"
#include "core/progress/insights.h"
#include "core/base/json.h"
#include "core/library/library.h"
#include "core/base/places.h"
#include "core/papers/package.h"
#include "core/papers/paper.h"
#include "core/secrets/passcode.h"
#include "core/progress/rewards.h"
#include "core/secrets/security.h"
#include "core/storage/storage.h"
#include "printing/drawings.h"
#include "support/temp_data_dir.h"
#include "support/time_zone.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <utility>
#include <vector>
#include "support/qt_printers.h"

using namespace ilvor;
using json::Json;

namespace {

const QString SAMPLES = places::SAMPLE_PAPERS;
// First versions are looked up by this id together with version number 1. The same paper feeds the
// marking, practice and backup tests, so a change to its questions or marks shifts the figures
// they expect.
const QString MATHS_3 = QStringLiteral("sample-mathematics-grade-3");
const QString PIN = QStringLiteral("2468");
const QString BEN_CODE = QStringLiteral("1357");

// One change of one answer, as an input widget reports it.
using Save = std::pair<QString, Json>;

// What a first start leaves behind. The two students are the records as add_student returned them,
// so a later start can be compared with them field by field. The recovery code is kept in its
// readable form, because the database holds only a hash of it.
struct Family {
    storage::Database db;
    storage::Student ada;  // grade 3, no passcode
    storage::Student ben;  // grade 2, number passcode
    QString recovery_code;
};

// One finished sitting. The responses hold the last value saved for each question, and a question
// never answered has no entry at all, whereas the database returns a row with a null response for
// it.
struct Taken {
    qint64 attempt = 0;
    storage::Responses responses;
    grading::AttemptResult result;
    std::vector<rewards::Badge> new_badges;
};

// Keeps the order of the areas, since the tests also check which area is named first.
QStringList names(const std::vector<insights::Area>& areas)
{
    QStringList out;
    for (const auto& area : areas) out << area.name;
    return out;
}

// Keys of the earned badges, in the order of the list passed in. Badges still in progress are left
// out, so an empty list means that nothing has been earned.
QStringList earned(const std::vector<rewards::Badge>& badges)
{
    QStringList out;
    for (const auto& badge : badges)
        if (badge.earned) out << badge.key;
    return out;
}

// A practice paper numbers and groups its questions anew, so ids and positions cannot be compared
// with those of the source paper. The prompts can, and sorting them takes the order out of the
// comparison.
QStringList prompts(const paper::Paper& paper)
{
    QStringList out;
    for (const auto& question : paper.questions()) out << question.prompt;
    out.sort();
    return out;
}

// Unlike the prompts these stay unsorted, because the order in which the database lists papers is
// part of what is tested.
QStringList ids(const std::vector<storage::PaperRecord>& records)
{
    QStringList out;
    for (const auto& record : records) out << record.paper_id;
    return out;
}

// The figures a parent reads off a child's progress summary.
QStringList figures(const insights::Insights& s)
{
    // Everything becomes text in one flat list, so a single comparison covers it all and a failure
    // shows every figure. The first nine entries have fixed places. After them come the areas to
    // practise, the strengths and the recent days, with nothing marking where one group ends.
    QStringList out = {QString::number(s.tests),   QString::number(s.questions), QString::number(s.right),
                       QString::number(s.stars),   QString::number(s.seconds),   QString::number(s.average),
                       QString::number(s.streak),  QString::number(s.accuracy()), s.trend};
    out << names(s.needs_practice()) << names(s.strengths());
    for (const auto& r : s.recent) out << r.day + QLatin1Char(' ') + QString::number(r.percent);
    return out;
}

// The answer a child who knows everything gives, in the shape the input widgets
// produce, worked out from the question and its answer record.
Json right_answer(const paper::Question& q, const Json& record)
{
    const QString& type = q.type;
    if (type == "mcq" || type == "true_false" || type == "picture_choice" || type == "odd_one_out")
        return record.at("correct_option_ids");
    if (type == "fill_blank") {
        // Takes the first accepted text that is more than blanks. When there is none, control
        // falls past the remaining types to the exception at the end.
        for (const auto& text : record.at("accepted"))
            if (!json::to_qstring(text).trimmed().isEmpty()) return text;
    }
    if (type == "multi_blank") {
        Json out = Json::array();
        // Each blank has its own list of accepted texts, and the first of each is used, in the
        // order of the blanks.
        for (const auto& accepted : record.at("blanks")) out.push_back(accepted.at(0));
        return out;
    }
    // The record holds a number, but the child's answer arrives as text, so the value is sent in
    // the paper's own text form.
    if (type == "numeric" || type == "arithmetic" || type == "number_line" || type == "count_objects")
        return json::from_qstring(paper::text_form(record.at("value")));
    if (type == "match") return record.at("pairs");
    if (type == "sort_groups") return record.at("groups");
    if (type == "label_picture") return record.at("labels");
    if (type == "ordering") return record.at("order");
    if (type == "tap_picture") {
        // A region is left, top, width and height, and the tap goes to its centre. For 0.2, 0.4,
        // 0.2, 0.1 that is 0.2 + 0.2 / 2 = 0.3 across and 0.4 + 0.1 / 2 = 0.45 down.
        const Json& r = record.at("regions").at(0);
        return Json::array({r[0].get<double>() + r[2].get<double>() / 2, r[1].get<double>() + r[3].get<double>() / 2});
    }
    // The minute is padded to two digits and the hour is not: hour 7 with minute 5 gives 7:05.
    if (type == "clock")
        return json::from_qstring(QStringLiteral("%1:%2")
                                      .arg(record.at("hour").get<int>())
                                      .arg(record.at("minute").get<int>(), 2, 10, QLatin1Char('0')));
    if (type == "make_sentence" || type == "spell_word") {
        // Tiles are kept in their right order; a word's spare letters come last.
        const auto count = type == "spell_word" ? q.word_length : static_cast<int>(q.tiles.size());
        // The answer is a list of tile ids, not of their texts. A word of three letters with five
        // tiles gives the ids of tiles 0, 1 and 2, while a sentence uses every tile.
        Json out = Json::array();
        for (int i = 0; i < count; ++i) out.push_back(json::from_qstring(q.tiles[i].id));
        return out;
    }
    // Any text will do here, because a written answer is queued for a parent and the tests leave
    // its marks out of the expected score.
    if (type == "short_answer") return "Because of the reasons in the lesson.";
    // A question type without a branch above stops the test here, so a new type in a sample paper
    // cannot slip through with an empty answer.
    throw ValueError(QStringLiteral("no right answer for ") + type);
}

// One save for each question, in the paper's order. The lookup in the answer key throws when a
// question has no record there.
std::vector<Save> right_answers(const paper::LoadedPaper& loaded)
{
    std::vector<Save> saves;
    for (const auto& q : loaded.paper.questions()) saves.emplace_back(q.id, right_answer(q, loaded.key.at(q.id)));
    return saves;
}

// Gives each test a fresh data folder, a fixed time zone, its own temporary folder and a clock
// that moves only when the test moves it. A test normally calls first_start, then take for each
// sitting, with next_day between sittings that should fall on different days.
class Journey : public ::testing::Test {
protected:
    // In this form of zone name the sign counts westwards, so minus 5:30 is five and a half hours
    // ahead of UTC. The old TMPDIR is read here because the body below replaces it.
    Journey() : zone_("IST-5:30"), saved_tmp_(qgetenv("TMPDIR"))
    {
        // A data folder that does not exist yet, below a name with a blank and accents.
        qputenv("ILVOR_DATA_DIR", data_.file("Zoë Família/Ilvor Prax").toUtf8());
        // Drawings go to this test's own temporary folder.
        QDir().mkpath(tmp_.filePath("tmp"));
        // The drawing cache puts its folder below TMPDIR, so the variable has to be set before a
        // test asks for the first drawing.
        qputenv("TMPDIR", QFile::encodeName(tmp_.filePath("tmp")));
        // Evening in UTC is already the next day for this family.
        now_ = QDateTime::fromString("2026-03-02T19:00:00Z", Qt::ISODate);
        // The clock reads the member at each call instead of keeping a copy, so moving now_ is
        // enough to move the time for the whole core.
        clock::set_clock([this] { return now_; });
    }
    // The clock holds a pointer to this fixture, so it has to be taken out before the members go.
    // Otherwise a later reading of the time would use a destroyed object.
    ~Journey() override
    {
        clock::set_clock({});
        qputenv("TMPDIR", saved_tmp_);
    }

    // The first start of the program: the database in the data folder, the sample
    // papers, the Parent PIN and its recovery code, and two children.
    Family first_start()
    {
        storage::Database db = library::open_database();
        // Problems come back as a list of texts. They are thrown because this function returns a
        // value, and the ASSERT macros of GoogleTest work only in functions that return nothing.
        const QStringList problems = library::install_sample_papers(db, SAMPLES);
        if (!problems.isEmpty()) throw ValueError(problems.join('\n'));

        const QString recovery = security::new_recovery_code();
        db.set_setting("parent_pin_hash", security::hash_secret(PIN));
        // The code is normalised before hashing, and whatever is typed later must go through the
        // same step before it is checked, or a difference in dashes or letter case would make the
        // right code fail.
        db.set_setting("parent_recovery_hash", security::hash_secret(security::normalise_recovery_code(recovery)));

        const auto ada = db.add_student("Ada", 3);
        const auto ben = db.add_student("Ben", 2, {{"avatar", "fox"}});
        // A passcode is set by student id, so it can only follow add_student. Ada gets none, which
        // covers the case of a child who signs in without one.
        passcode::set_passcode(db, ben.id, "number", BEN_CODE);
        // The database is moved into the result, so the local one must not be used after this. The
        // students are plain copies and stay valid when the database is closed.
        return Family{std::move(db), ada, ben, recovery};
    }

    // Takes a paper the way the exam page does: starts the attempt, saves every
    // change at once, and after `seconds` finishes it.
    Taken take(storage::Database& db, qint64 child, const paper::LoadedPaper& loaded, const std::vector<Save>& saves,
               qint64 seconds = 300)
    {
        Taken taken;
        taken.attempt = db.start_attempt(child, loaded.paper);
        // A question may occur several times in the saves. The later value replaces the earlier
        // one both in the database and in the map, so the two must agree at the end, and marking
        // sees only the last answer.
        for (const auto& [qid, response] : saves) {
            db.save_response(taken.attempt, qid, response);
            taken.responses[qid] = response;
        }
        // The clock moves before finishing, so the time of submission lies exactly this many
        // seconds after the start: 19:00:00 and 600 seconds give 19:10:00. It stays moved, and the
        // next sitting starts from there.
        now_ = now_.addSecs(seconds);
        auto finished =
            finishing::finish_attempt(db, loaded.paper, loaded.key, {taken.attempt, taken.responses, seconds});
        taken.result = std::move(finished.result);
        taken.new_badges = std::move(finished.new_badges);
        return taken;
    }

    // Ada's answers to the grade 3 maths paper: some right, some wrong, one part
    // marked, one left out, a few changed on the way, and a written answer.
    Taken ada_takes_maths(Family& family)
    {
        const auto loaded = library::open_paper(*family.db.get_paper(MATHS_3, 1));
        // Twenty saves for sixteen questions: q1, q4, q13 and q17 are each saved twice, and q14 is
        // missing. The last value decides in either direction, as q4 ends up right and q13 ends up
        // wrong. Changing an entry here changes the marks, areas and badges expected in several
        // tests.
        const std::vector<Save> saves = {
            {"q1", Json::array({"hundreds", ""})},
            {"q2", "307"},
            {"q1", Json::array({"Hundreds", "tens"})},
            {"q3", Json::array({"b", "d", "a", "c"})},
            {"q4", "30"},
            {"q4", "35"},
            {"q5", Json{{"n14", "even"}, {"n7", "odd"}, {"n22", "even"}, {"n35", "odd"}, {"n16", "even"}, {"n9", "odd"}}},
            {"q6", "594"},
            {"q7", "327"},
            {"q8", "56"},
            {"q9", "seven"},
            {"q10", "8"},
            {"q11", "30"},
            {"q12", "7:30"},
            {"q13", "4:15"},
            {"q13", "3:15"},
            {"q15", Json{{"pencil", "cm"}, {"rice", "kg"}, {"milk", "l"}, {"school", "h"}}},
            {"q16", Json::array({"true"})},
            {"q17", "50 - 25"},
            {"q17", "18 + 7 = \u20B925, 50 \u2212 25 = \u20B925"},
        };
        return take(family.db, family.ada.id, loaded, saves, 600);
    }

    // A whole day is added to the UTC time. The zone has a fixed offset, so the family's local
    // date also moves on by exactly one.
    void next_day() { now_ = now_.addDays(1); }

    ilvor::testing::TempDataDir data_;
    ilvor::testing::ScopedTimeZone zone_;
    // Also holds the packages and backups that the tests write. It is removed after the
    // destructor's body has run, when TMPDIR no longer points into it.
    QTemporaryDir tmp_;
    QByteArray saved_tmp_;
    QDateTime now_;
};

TEST_F(Journey, FirstStartSetsUpTheFamilyAndASecondStartKeepsIt)
{
    // Without this check the test could pass on a folder left by something else, and would not
    // show that the first start creates it.
    EXPECT_FALSE(QFileInfo::exists(places::data_dir()));
    Family family = first_start();
    EXPECT_TRUE(QFileInfo(places::data_dir() + "/ilvor.db").isFile());

    const auto papers = family.db.list_papers();
    ASSERT_EQ(papers.size(), 9u);
    for (const auto& record : papers) {
        SCOPED_TRACE(record.paper_id.toStdString());
        EXPECT_EQ(record.origin, storage::ORIGIN_SAMPLE);
        // Sample papers are registered where they lie and are not copied into the data folder,
        // unlike packages that a parent installs.
        EXPECT_EQ(QFileInfo(record.package_path).absolutePath(), QFileInfo(SAMPLES).absoluteFilePath());
        const auto loaded = library::open_paper(record);
        EXPECT_EQ(loaded.paper.title, record.title);
        EXPECT_EQ(loaded.paper.grade, record.grade);
        EXPECT_EQ(loaded.paper.total_marks, record.total_marks);
    }

    const auto stored_pin = family.db.get_setting("parent_pin_hash");
    ASSERT_TRUE(stored_pin);
    EXPECT_FALSE(stored_pin->contains(PIN));
    EXPECT_EQ(passcode::kind(family.db, family.ben.id), QString("number"));
    EXPECT_EQ(passcode::kind(family.db, family.ada.id), std::nullopt);

    // The parent hides one sample paper before the program is closed.
    family.db.set_paper_active("sample-hindi-grade-2", false);
    // Closed before the same file is opened again below, as it would be when the program ends.
    family.db.close();

    // Second start: the same database, the samples registered again.
    storage::Database db = library::open_database();
    EXPECT_EQ(library::install_sample_papers(db, SAMPLES), QStringList());
    // Passing false includes hidden papers. Nine in all and eight active show that registering the
    // samples again neither doubled them nor brought back the one the parent had hidden.
    EXPECT_EQ(db.list_papers(std::nullopt, false).size(), 9u);
    EXPECT_EQ(db.list_papers().size(), 8u);
    ASSERT_EQ(db.list_students().size(), 2u);
    EXPECT_EQ(db.list_students()[0], family.ada);
    EXPECT_EQ(db.list_students()[1], family.ben);

    EXPECT_TRUE(security::verify_secret(PIN, db.get_setting("parent_pin_hash")));
    EXPECT_FALSE(security::verify_secret("8642", db.get_setting("parent_pin_hash")));
    // Typed as a parent might: small letters, and blanks in place of the dashes. Normalising has
    // to lead back to the text that was hashed at the first start.
    const QString typed = family.recovery_code.toLower().replace('-', ' ');
    EXPECT_TRUE(security::verify_secret(security::normalise_recovery_code(typed),
                                        db.get_setting("parent_recovery_hash")));

    EXPECT_TRUE(passcode::check(db, family.ben.id, BEN_CODE));
    EXPECT_FALSE(passcode::check(db, family.ben.id, QString("7531")));
    // A child without a passcode passes the check with an empty entry.
    EXPECT_TRUE(passcode::check(db, family.ada.id, QString()));
}

TEST_F(Journey, ParentAddsAPaperPackageThatItsChildCanTake)
{
    Family family = first_start();

    // A paper with pictures, as a publisher would ship it.
    Json document = json::parse_file(SAMPLES + "/evs-grade-2.json");
    // A new id makes this a paper of its own. With the old one it would be taken for another copy
    // of the sample that is already registered.
    document["paper_id"] = "shop-evs-grade-2";
    document["title"] = "Plants and animals: the shop edition";
    const QString file = package::write_package(document, SAMPLES, tmp_.filePath("downloads/plants.ilvor"));
    EXPECT_EQ(package::read_package(file), document);

    const auto installed = package::install_package(file, places::papers_dir());
    EXPECT_EQ(installed.paper_file, QDir(places::papers_dir()).filePath("shop-evs-grade-2/v1/paper.json"));
    // Installing only puts the files in place, and the paper appears in the lists once it is
    // registered. The path registered must be that of the installed copy, because later openings
    // and picture lookups start from it.
    family.db.register_paper(installed.paper, installed.paper_file, storage::ORIGIN_PURCHASED);

    const auto for_ben = family.db.list_papers(2, true, family.ben.id);
    EXPECT_EQ(ids(for_ben), QStringList({"sample-evs-grade-2", "shop-evs-grade-2", "sample-hindi-grade-2"}));
    EXPECT_FALSE(ids(family.db.list_papers(3, true, family.ada.id)).contains("shop-evs-grade-2"));
    const auto record = family.db.get_paper("shop-evs-grade-2", 1);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->origin, storage::ORIGIN_PURCHASED);
    EXPECT_EQ(record->package_path, installed.paper_file);
    EXPECT_EQ(record->title, "Plants and animals: the shop edition");

    // Every picture is found in the installed copy, none in the resources.
    const auto loaded = library::open_paper(*record);
    // Counted from the raw document and not from the loaded paper, so the number can be compared
    // further down with the pictures that reach the practice test.
    int pictures = 0;
    for (const auto& raw_section : document["sections"])
        for (const auto& raw_question : raw_section["questions"])
            for (const QString& rel : paper::question_images(raw_question)) {
                const auto path = loaded.paper.asset_path(rel);
                ASSERT_TRUE(path);
                EXPECT_TRUE(QFileInfo(*path).isFile()) << path->toStdString();
                EXPECT_TRUE(path->startsWith(places::data_dir())) << path->toStdString();
                ++pictures;
            }
    // Guards against a sample without pictures, for which the loop above would check nothing and
    // still pass.
    EXPECT_GT(pictures, 3);

    // Ben hands it in blank, then practises his mistakes: every question, with
    // every picture copied out of the installed package.
    const Taken blank = take(family.db, family.ben.id, loaded, {});
    const auto attempt = family.db.get_attempt(blank.attempt);
    ASSERT_TRUE(attempt);
    // The paper has a written question, yet the attempt is graded at once: left blank, it gives a
    // parent nothing to mark. An answered one would leave the attempt pending.
    EXPECT_EQ(attempt->status, storage::GRADED);
    EXPECT_EQ(attempt->score, 0.0);
    EXPECT_EQ(attempt->paper_title, "Plants and animals: the shop edition");
    EXPECT_EQ(attempt->subject, "evs");

    // The publisher's update installs beside the first version, which the
    // attempt was taken on and its practice is made from.
    document["version"] = 2;
    document["title"] = "Plants and animals: second edition";
    const auto update = package::install_package(
        package::write_package(document, SAMPLES, tmp_.filePath("downloads/plants-2.ilvor")), places::papers_dir());
    family.db.register_paper(update.paper, update.paper_file, storage::ORIGIN_PURCHASED);
    // Each version has a folder of its own, so the update must leave the first one's files alone.
    // The earlier attempt and the practice made from it still need them.
    EXPECT_TRUE(QFileInfo(installed.paper_file).isFile());
    // The list now shows the new edition in the place of the old one, while the attempt keeps the
    // title under which it was taken.
    EXPECT_EQ(family.db.list_papers(2, true, family.ben.id)[1].title, "Plants and animals: second edition");
    EXPECT_EQ(family.db.get_attempt(blank.attempt)->paper_title, "Plants and animals: the shop edition");

    const auto mistakes = generator::make_mistakes_test(family.db, places::papers_dir(), blank.attempt);
    ASSERT_TRUE(mistakes);
    EXPECT_EQ(mistakes->title, "Practise my mistakes - Plants and animals: the shop edition");
    EXPECT_EQ(ids(family.db.list_papers(2, true, family.ben.id)).first(), mistakes->paper_id);
    const auto practice = library::open_paper(*mistakes);
    EXPECT_EQ(prompts(practice.paper), prompts(loaded.paper));
    int copied = 0;
    for (const auto& q : practice.paper.questions()) {
        // Pictures can hang on the question itself, on its options or on its items. All three are
        // gathered so that the count matches the one taken from the document.
        std::vector<std::optional<QString>> pictures = {q.image};
        for (const auto& list : {q.options, q.items})
            for (const auto& choice : list) pictures.push_back(choice.image);
        for (const auto& rel : pictures) {
            if (!rel) continue;
            const auto path = practice.paper.asset_path(rel);
            EXPECT_TRUE(QFileInfo(*path).isFile()) << path->toStdString();
            ++copied;
        }
    }
    // Every question was missed, so every picture should have come along, and a lower count means
    // that one was lost in copying.
    EXPECT_EQ(copied, pictures);

    // Now he knows every answer: all is right but the written answer, which waits.
    const Taken taken = take(family.db, family.ben.id, practice, right_answers(practice));
    double written = 0;
    for (const auto& q : practice.paper.questions())
        if (q.type == "short_answer") written += q.marks;
    EXPECT_GT(written, 0);
    // Written marks are not in the score until a parent gives them, so full knowledge yields the
    // total less those marks, with one answer pending.
    EXPECT_EQ(taken.result.score(), practice.paper.total_marks - written);
    EXPECT_EQ(taken.result.pending(), 1);
}

TEST_F(Journey, EverySamplePaperGivesFullMarksForRightAnswersAsStored)
{
    Family family = first_start();
    // Ada takes the papers of every grade here, as the point is the marking and not who is offered
    // what.
    for (const auto& record : family.db.list_papers()) {
        SCOPED_TRACE(record.paper_id.toStdString());
        const auto loaded = library::open_paper(record);
        const Taken taken = take(family.db, family.ada.id, loaded, right_answers(loaded));

        double written = 0;
        for (const auto& q : loaded.paper.questions())
            if (q.type == "short_answer") written += q.marks;
        EXPECT_EQ(taken.result.score(), record.total_marks - written);
        EXPECT_EQ(family.db.get_attempt(taken.attempt)->score, record.total_marks - written);

        // A result sheet marks what the database gives back, and gets the same.
        grading::Responses read_back;
        for (const auto& [qid, answer] : family.db.get_responses(taken.attempt)) read_back[qid] = answer.response;
        // The maps can be equal only because every question was answered. A question left out
        // would come back from the database with a null response and have no entry in the other
        // map.
        EXPECT_EQ(read_back, taken.responses);
        EXPECT_EQ(grading::grade_attempt(loaded.paper, loaded.key, read_back), taken.result);
    }
}

TEST_F(Journey, ChildTakesASamplePaperAndAParentMarksTheWrittenAnswer)
{
    Family family = first_start();
    EXPECT_EQ(earned(rewards::badges(family.db, family.ada.id)), QStringList());

    const Taken taken = ada_takes_maths(family);

    // Every answer reads back as last saved; the one left out is stored as none.
    const auto stored = family.db.get_responses(taken.attempt);
    // Sixteen answers were saved, but there are seventeen rows: finishing also stores one for the
    // question left out.
    ASSERT_EQ(stored.size(), 17u);
    for (const auto& [qid, response] : taken.responses) EXPECT_EQ(stored.at(qid).response, response) << qid.toStdString();
    EXPECT_TRUE(stored.at("q14").response.is_null());

    // No value means waiting for a parent, which differs from a mark of 0. The marks given here
    // add up to 15, the score expected below.
    const std::map<QString, std::optional<double>> marks = {
        {"q1", 2}, {"q2", 1},  {"q3", 1},  {"q4", 1},  {"q5", 2},  {"q6", 1},  {"q7", 0},  {"q8", 1},  {"q9", 1},
        {"q10", 0}, {"q11", 1}, {"q12", 1}, {"q13", 0}, {"q14", 0}, {"q15", 2}, {"q16", 1}, {"q17", std::nullopt},
    };
    for (const auto& [qid, mark] : marks) {
        EXPECT_EQ(stored.at(qid).score, mark) << qid.toStdString();
        // This asks whether there is a mark, not whether it is above zero, so a wrong answer with
        // 0 still counts as marked automatically.
        EXPECT_EQ(stored.at(qid).status, mark ? grading::AUTO : grading::QUEUED) << qid.toStdString();
    }

    auto attempt = family.db.get_attempt(taken.attempt);
    ASSERT_TRUE(attempt);
    EXPECT_EQ(attempt->status, storage::GRADING_PENDING);
    EXPECT_EQ(attempt->score, 15.0);
    EXPECT_EQ(attempt->max_score, 22.0);
    EXPECT_EQ(attempt->time_taken_s, 600);
    EXPECT_EQ(attempt->started_at, "2026-03-02T19:00:00+00:00");
    EXPECT_EQ(attempt->submitted_at, QString("2026-03-02T19:10:00+00:00"));
    EXPECT_EQ(attempt->paper_title, "Maths: Numbers, Time and Measures");

    // The written answer waits: it is not marked yet, but it is answered, and the
    // badges see the test; the question left out is not answered.
    const auto waiting = insights::insights(family.db, family.ada.id);
    // Seventeen questions less q14. The waiting q17 counts as answered, but not among the eleven
    // right ones, and neither does q3 with its part marks.
    EXPECT_EQ(waiting.questions, 16);
    EXPECT_EQ(waiting.right, 11);
    // The average is taken over all marks, waiting ones included: 15 of 22 is 68.18 percent, shown
    // as 68.
    EXPECT_EQ(waiting.average, 68);
    const auto after_submit = rewards::badges(family.db, family.ada.id);
    EXPECT_EQ(earned(taken.new_badges), QStringList({"first"}));
    // Checking the key first makes sure that the fixed position still means this badge, should the
    // order of the list change.
    EXPECT_EQ(after_submit[8].key, "century");
    EXPECT_EQ(after_submit[8].progress, 16);

    // A parent gives the written answer 1.5 of its 2 marks.
    family.db.override_score(taken.attempt, "q17", 1.5);
    attempt = family.db.get_attempt(taken.attempt);
    // The last waiting answer now has a mark, so the attempt turns from pending to graded. The
    // score becomes 15 + 1.5 = 16.5 of 22, which is the 75 percent seen in the summaries below.
    EXPECT_EQ(attempt->status, storage::GRADED);
    EXPECT_EQ(attempt->score, 16.5);
    EXPECT_EQ(attempt->max_score, 22.0);
    EXPECT_EQ(family.db.get_responses(taken.attempt).at("q17").status, storage::PARENT_OVERRIDE);
    EXPECT_EQ(grading::stars_for(*attempt->score, *attempt->max_score), 2);
    EXPECT_EQ(rewards::total_stars(family.db.list_attempts(family.ada.id)), 2);

    const auto summary = family.db.subject_summary(family.ada.id);
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_EQ(summary[0], (storage::SubjectSummary{"mathematics", 1, 75, 75, 75}));

    // The evening's stamps fall on the family's next local day.
    const auto progress = insights::insights(family.db, family.ada.id);
    // The submission at 19:10 UTC is 00:40 on 3 March for the family, hence the date at the end.
    // The empty text is the trend. Of the five areas, the first four are those to practise and
    // Multiplication is the strength.
    EXPECT_EQ(figures(progress),
              QStringList({"1", "16", "11", "2", "600", "75", "1", "65", "", "Time", "Read the clock",
                           "Sum (auto-marked)", "Comparing numbers", "Multiplication", "2026-03-03 75"}));
    EXPECT_EQ(progress.today_questions, 16);
    // The parent's mark changes the score but must not announce a badge that was already there
    // when the paper was handed in.
    EXPECT_EQ(rewards::new_badges(after_submit, rewards::badges(family.db, family.ada.id)).size(), 0u);

    // Ben's figures are his own.
    EXPECT_EQ(insights::insights(family.db, family.ben.id).tests, 0);
}

TEST_F(Journey, PracticeTestsFromMistakesAndWeakAreasAreTakenOnTheFollowingDays)
{
    Family family = first_start();
    const Taken taken = ada_takes_maths(family);
    family.db.override_score(taken.attempt, "q17", 1.5);
    const auto sample = library::open_paper(*family.db.get_paper(MATHS_3, 1));

    // Practise my mistakes: everything short of full marks, the marked written answer too.
    const auto mistakes = generator::make_mistakes_test(family.db, places::papers_dir(), taken.attempt);
    ASSERT_TRUE(mistakes);
    EXPECT_TRUE(mistakes->paper_id.startsWith("mistakes-"));
    EXPECT_EQ(mistakes->origin, storage::ORIGIN_GENERATED);
    EXPECT_EQ(mistakes->created_for, family.ada.id);
    EXPECT_EQ(mistakes->title, "Practise my mistakes - Maths: Numbers, Time and Measures");
    EXPECT_EQ(mistakes->subject, "mathematics");
    // The eleven fully right questions are worth 14 of the 22 marks, which leaves 8 for the six
    // taken over here.
    EXPECT_EQ(mistakes->total_marks, 8);
    const auto mistakes_paper = library::open_paper(*mistakes);
    QStringList wrong;
    // The ids are those of the sample paper. q3 has part marks and q17 has 1.5 of 2, so both count
    // as mistakes beside the four with no marks.
    for (const char* qid : {"q3", "q7", "q10", "q13", "q14", "q17"}) wrong << sample.paper.question(qid).prompt;
    wrong.sort();
    EXPECT_EQ(prompts(mistakes_paper.paper), wrong);
    QStringList titles;
    for (const auto& section : mistakes_paper.paper.sections) titles << section.title;
    EXPECT_EQ(titles, QStringList({"Choose the correct answer", "Work out the sums", "Put in order", "Tell the time",
                                   "Answer the questions"}));
    // The fraction question's picture travelled with it.
    const auto& fraction = mistakes_paper.paper.question("q1");
    // The q1 asked for above is the practice paper's own first question. The sample's q1 had full
    // marks and is not in this paper.
    const auto picture = mistakes_paper.paper.image_path(fraction);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(QFileInfo(*picture).isFile());
    EXPECT_TRUE(picture->startsWith(QDir(places::papers_dir()).filePath(mistakes->paper_id)));

    // Practise these now: the weak areas of the summary.
    const auto areas = insights::insights(family.db, family.ada.id).needs_practice();
    const auto focus = generator::make_focus_test(family.db, places::papers_dir(), family.ada.id, 3, areas, 10, 7);
    EXPECT_TRUE(focus.paper_id.startsWith("focus-"));
    EXPECT_EQ(focus.title, "Practise: Time, Read the clock, Sum (auto-marked), Comparing numbers");
    EXPECT_EQ(focus.subject, "mathematics");
    EXPECT_EQ(focus.grade, 3);
    EXPECT_EQ(focus.created_for, family.ada.id);
    const auto focus_paper = library::open_paper(focus);
    QStringList weak;
    // Questions are chosen by area and not by result: q4, q6, q8, q9 and q12 had full marks and
    // come along because their areas are weak.
    for (const char* qid : {"q3", "q4", "q6", "q7", "q8", "q9", "q10", "q12", "q13"})
        weak << sample.paper.question(qid).prompt;
    weak.sort();
    EXPECT_EQ(prompts(focus_paper.paper), weak);

    // Both are Ada's alone, listed before her other papers.
    QStringList made = {mistakes->paper_id, focus.paper_id};
    // Only the first two places are fixed, not which of the two papers comes first, so both lists
    // are sorted before they are compared.
    made.sort();
    QStringList first_for_ada = ids(family.db.list_papers(3, true, family.ada.id)).mid(0, 2);
    first_for_ada.sort();
    EXPECT_EQ(first_for_ada, made);
    for (const auto& id : made) EXPECT_FALSE(ids(family.db.list_papers(std::nullopt, true, family.ben.id)).contains(id));

    // Next day the mistakes, the day after the weak areas, all answered right.
    next_day();
    const Taken fixed = take(family.db, family.ada.id, mistakes_paper, right_answers(mistakes_paper));
    // The paper has 8 marks, and 2 of them belong to the written question, which waits again.
    EXPECT_EQ(fixed.result.score(), 6);
    EXPECT_EQ(fixed.result.pending(), 1);
    EXPECT_EQ(earned(fixed.new_badges), QStringList({"fixer"}));

    next_day();
    const Taken focused = take(family.db, family.ada.id, focus_paper, right_answers(focus_paper));
    EXPECT_EQ(focused.result.score(), focus_paper.paper.total_marks);
    EXPECT_EQ(family.db.get_attempt(focused.attempt)->status, storage::GRADED);
    // The third day in a row completes the streak. This paper has no written question, so its full
    // score is reached without a parent.
    EXPECT_EQ(earned(focused.new_badges), QStringList({"perfect", "streak3", "maths"}));
    const auto after_focus = rewards::badges(family.db, family.ada.id);
    EXPECT_EQ(after_focus[6].key, "explorer");
    EXPECT_EQ(after_focus[6].progress, 3);

    const auto progress = insights::insights(family.db, family.ada.id);
    EXPECT_EQ(progress.tests, 3);
    EXPECT_EQ(progress.streak, 3);
    EXPECT_EQ(progress.best_streak, 3);
    ASSERT_EQ(progress.recent.size(), 3u);
    EXPECT_EQ(progress.recent[0].day, "2026-03-03");
    EXPECT_EQ(progress.recent[1].day, "2026-03-04");
    EXPECT_EQ(progress.recent[2].day, "2026-03-05");
    // The written answer is still waiting, yet the day is reckoned over the whole paper: 6 of 8
    // marks is 75 percent.
    EXPECT_EQ(progress.recent[1].percent, 75);
    EXPECT_EQ(progress.recent[2].percent, 100);
}

TEST_F(Journey, BackupHoldsEverythingTheFamilyHasDone)
{
    Family family = first_start();
    const Taken taken = ada_takes_maths(family);
    family.db.override_score(taken.attempt, "q17", 2);
    // Ben leaves a test half done.
    const auto loaded = library::open_paper(*family.db.get_paper("sample-evs-grade-2", 1));
    // Never finished, so it appears only in lists that ask for unfinished attempts too. The backup
    // has to carry it all the same.
    const qint64 unfinished = family.db.start_attempt(family.ben.id, loaded.paper);
    family.db.save_response(unfinished, "q1", Json::array({"a"}));

    // Blanks, accents, a quote, a hash, a percent sign and a question mark: characters that break
    // a path when it is treated as an address or pasted into a command without quoting.
    const QString backup = tmp_.filePath("Zoë's backups/family #1 100%?.ilvorbackup");
    QDir().mkpath(QFileInfo(backup).path());
    family.db.backup_to(backup);
    EXPECT_EQ(storage::Database::check_backup(backup), 2);

    storage::Database copy(backup);
    EXPECT_EQ(copy.list_students(), family.db.list_students());
    EXPECT_EQ(copy.list_papers(std::nullopt, false), family.db.list_papers(std::nullopt, false));
    // Passing no child and false lists the attempts of both children, with Ben's unfinished one,
    // which is why two are expected.
    const auto attempts = family.db.list_attempts(std::nullopt, false);
    ASSERT_EQ(attempts.size(), 2u);
    EXPECT_EQ(copy.list_attempts(std::nullopt, false), attempts);
    for (const auto& attempt : attempts) EXPECT_EQ(copy.get_responses(attempt.id), family.db.get_responses(attempt.id));
    EXPECT_EQ(copy.subject_summary(family.ada.id), family.db.subject_summary(family.ada.id));
    EXPECT_EQ(figures(insights::insights(copy, family.ada.id)), figures(insights::insights(family.db, family.ada.id)));
    EXPECT_EQ(earned(rewards::badges(copy, family.ada.id)), earned(rewards::badges(family.db, family.ada.id)));
    EXPECT_TRUE(security::verify_secret(PIN, copy.get_setting("parent_pin_hash")));
    EXPECT_TRUE(passcode::check(copy, family.ben.id, BEN_CODE));
    EXPECT_FALSE(passcode::check(copy, family.ben.id, QString("0000")));
    // The backup file is copied further down, so nothing should still have it open by then.
    copy.close();

    // Restored in place of a database that has moved on since, it opens as the
    // family's database again.
    const auto figures_at_backup = figures(insights::insights(family.db, family.ada.id));
    // Noted before the changes below. They are the state that the restored database must return
    // to, not the one it had when it was closed.
    const auto attempts_at_backup = family.db.list_attempts(std::nullopt, false);
    family.db.delete_attempt(taken.attempt);
    family.db.add_student("Cleo", 1);
    // The live file is about to be replaced, and an open connection would go on working with the
    // removed one.
    family.db.close();
    const QString live = places::data_dir() + "/ilvor.db";
    ASSERT_TRUE(QFile::remove(live));
    // QFile::copy refuses to overwrite an existing file, so the old database has to be removed
    // first.
    ASSERT_TRUE(QFile::copy(backup, live));
    storage::Database restored = library::open_database();
    EXPECT_EQ(library::install_sample_papers(restored, SAMPLES), QStringList());
    // Cleo was added after the backup and must be gone, while the attempt deleted since then must
    // be back.
    EXPECT_EQ(restored.list_students().size(), 2u);
    EXPECT_EQ(restored.list_attempts(std::nullopt, false), attempts_at_backup);
    EXPECT_EQ(figures(insights::insights(restored, family.ada.id)), figures_at_backup);
}

TEST_F(Journey, EveryDrawingOfTheSamplePapersPrintsFromTheCache)
{
    const QString cache = QDir(tmp_.filePath("tmp")).filePath("ilvor-drawings");
    struct Drawn {
        QString path;
        QSize size;
    };
    std::vector<std::pair<QString, Drawn>> drawn;  // question, drawing
    // Read straight from the sample folder without a database, so a sample paper added there is
    // drawn too and changes the count expected below.
    for (const QString& name : QDir(SAMPLES).entryList({"*.json"})) {
        const auto loaded = paper::load_paper(QDir(SAMPLES).filePath(name));
        for (const auto& q : loaded.paper.questions()) {
            const QString where = name + ' ' + q.id;
            if (q.type == "clock")
                drawn.push_back({where, {drawings::clock_png(q.clock_hour, q.clock_minute), {400, 400}}});
            else if (q.type == "number_line")
                drawn.push_back({where, {drawings::number_line_png(q.line_start, q.line_end, q.line_step, q.line_labels),
                                         {1200, 170}}});
            else if (q.type == "count_objects" && !q.count_object.isEmpty())
                drawn.push_back({where, {drawings::objects_png(q.count_object, q.count_n, q.id), {900, 400}}});
            else if (q.type == "label_picture") {
                const QString picture = *loaded.paper.image_path(q);
                const QSize original = QImage(picture).size();
                // The picture is scaled to 900 wide and keeps its proportions: an original of 450
                // by 300 gives a height of 900 * 300 / 450 = 600.
                drawn.push_back({where, {drawings::labelled_picture_png(picture, q.points),
                                         {900, qRound(900.0 * original.height() / original.width())}}});
            }
        }
    }
    // Four clocks, five lines, two groups of objects and two labelled pictures.
    EXPECT_EQ(drawn.size(), 13u);
    for (const auto& [where, drawing] : drawn) {
        SCOPED_TRACE(where.toStdString());
        // Shows that the shared temporary folder was used, and not the private one that the cache
        // turns to when the shared folder will not do.
        EXPECT_EQ(QFileInfo(drawing.path).absolutePath(), cache);
        const QImage image(drawing.path);
        EXPECT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), drawing.size.width());
        EXPECT_NEAR(image.height(), drawing.size.height(), 1);  // a scaled picture may round either way
    }
}

}  // namespace
