#pragma once
// The page on which a child takes one paper, as a test or as practice: one
// question at a time with its answer widget, a palette of question numbers, a
// clock (a countdown when the paper sets a time), practice checks with a second
// try, and finishing, which marks and stores the attempt and hands over to the
// result page. Every change of an answer is saved the moment it happens; one
// that cannot be saved stays on the page and is written with the next change
// or at finishing. A finish that cannot be stored leaves the page as it was.

#include "core/papers/paper.h"
#include "core/progress/rewards.h"
#include "core/storage/storage.h"
#include "printing/picture_file.h"
#include "ui/pages/page.h"

#include <QPixmap>

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace ilvor::question_widgets {
class QuestionWidget;
}

namespace ilvor::pages {

class ExamPage : public Page {
    Q_OBJECT
public:
    // Starts a new attempt in the database and shows question 1. The clock
    // starts when question 1 and its answers have first been painted on the
    // screen: the time the page takes to appear is not the child's, nor the
    // time a question later waits for its pictures until it is painted. Only the
    // exact mode "practice" turns the practice checks on.
    // Shows the attempt `attempt_id` of the paper, already started in the
    // database by whoever opens the page (storage::Database::start_attempt).
    ExamPage(std::shared_ptr<storage::Database> db, const storage::Student& student, const paper::Paper& paper,
             const paper::AnswerKey& key, qint64 attempt_id, const QString& mode = storage::MODE_TEST,
             QWidget* parent = nullptr);
    ~ExamPage() override;

    bool is_exam() const override { return true; }
    Headline headline() const override;
    speech::Reader* reader() override { return reader_.get(); }
    // Asked before the window closes during a test; true when the child may go.
    bool confirm_leave() override;
    // The first control of the answer on screen (else the first in the
    // page's own Tab order, below).
    QWidget* first_control() override;

signals:
    // The attempt is stored and marked: its result is due, with the badges it
    // has just earned.
    void finished(qint64 attempt_id, const std::vector<rewards::Badge>& new_badges);

protected:
    // Tab and Shift+Tab go from the question to its answer, then through the
    // palette and the buttons, whatever order the widgets were built in.
    bool focusNextPrevChild(bool next) override;
    // Starts the clock once the question and its answers are first painted,
    // and sets it going again when a question it stopped for is painted.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One handler of the page running: counted, so that a test the clock
    // finishes while a box of the page is open hands over to the result page
    // only once that box has returned.
    class Busy {
    public:
        explicit Busy(ExamPage& page);
        ~Busy();
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        ExamPage& page_;
    };
    // A slot body for a connection: runs guarded and counted.
    std::function<void()> _handler(std::function<void()> body);

    // Building (exam_page.cpp).
    void _build_header(QVBoxLayout* main);
    void _build_card(QVBoxLayout* main);
    // The foot of the page: the palette of question buttons, wrapping into
    // rows, with Back and the buttons that go on at the end of its last row.
    void _build_navigation(QVBoxLayout* main);
    // The page's controls in the order Tab visits them, those that can take the
    // focus now.
    std::vector<QWidget*> _tab_order() const;

    // Moving, saving and the clock (exam_page_run.cpp).
    void _go(int index);
    // The answer widget of the question at index, built when first asked for.
    question_widgets::QuestionWidget* _widget_at(int index);
    void _refresh_palette();
    void _on_changed(int index);
    // Writes the answers not yet stored; says so once per test when it cannot.
    void _save_unsaved();
    qint64 _elapsed() const;
    // After the pass that painted the prompt: the clock starts or goes on
    // when the question is whole on the screen, and stands still while a text
    // of it is still shaped on the text thread, until that has come.
    void _on_screen();
    // The texts the card shows for the question on the screen.
    QStringList _shown_texts() const;
    void _tick();
    bool _has_time_limit() const;
    void _show_picture(const paper::Question& question);

    // Practice, finishing and leaving (exam_page_finish.cpp).
    void _check_answer();
    void _show_feedback();
    void _set_feedback(const QString& text, const QString& colour);
    storage::Responses _responses() const;
    std::vector<int> _unanswered() const;
    void _confirm_finish();
    void _submit(bool auto_ = false);
    // Tells the child that finishing could not store the test yet.
    void _report_not_stored(bool auto_);
    // Each question's pictures are decoded on a worker before the question is
    // first shown (behind the busy bar when that takes long), and the next
    // question's meanwhile, so that the window's thread never decodes one.
    void _decode_pictures(int index);
    void _decode_next_pictures();
    std::vector<picture_file::Wanted> _pictures_wanted(int index) const;

    // The test is over: the clock, reading aloud and the answers stop for good.
    void _close_answers();
    void _hand_over(bool auto_);

    storage::Student student_;
    paper::Paper paper_;
    paper::AnswerKey key_;
    QString mode_;
    std::map<QString, int> tries_;
    std::vector<paper::Question> questions_;
    std::map<QString, const paper::Section*> section_of_;
    qint64 attempt_id_ = 0;
    // The monotonic clock's reading when question 1 was first on the screen;
    // none before, when no time has passed for the child.
    std::optional<double> started_;
    // The clock stands still while a question is off the screen after that:
    // from the moment it waits for its pictures until it is painted, and
    // while its words or its answers' wait for the text thread. The
    // seconds it stood still, and the reading it stopped at while it stands.
    double stood_s_ = 0;
    std::optional<double> stopped_at_;
    // Whether the question waits for a text from the text thread: painted
    // again, and asked again whether it is whole, when one comes.
    bool awaits_texts_ = false;
    bool submitted_ = false;
    int index_ = 0;
    std::unique_ptr<speech::Reader> reader_;
    bool auto_read_ = false;

    QLabel* timer_label_ = nullptr;
    QLabel* progress_ = nullptr;
    QLabel* section_label_ = nullptr;
    QLabel* prompt_label_ = nullptr;
    QLabel* marks_label_ = nullptr;
    QLabel* image_label_ = nullptr;
    // Why the question's picture is not shown, when its file was refused
    // (named "PictureRefused"); hidden otherwise.
    QLabel* picture_note_ = nullptr;
    QScrollArea* card_area_ = nullptr;
    // Holds only the answer widget on screen, so that the card is as tall as
    // that question; the other built widgets stay its hidden children.
    QStackedWidget* stack_ = nullptr;
    // One per question, null until the question is first shown: the page shows
    // one question at a time, and building every widget up front is slow.
    std::vector<question_widgets::QuestionWidget*> widgets_;
    // The questions whose pictures were decoded for their first showing; the
    // decoding of the next question's, on the thread pool, until it is shown.
    std::set<int> pictured_;
    std::map<int, std::shared_future<void>> decoding_;
    // Each shown question's own picture on the card, as the card shows it, or
    // why it was refused.
    struct CardPicture {
        QPixmap pixmap;
        QString refused;
    };
    std::map<int, CardPicture> card_pictures_;
    // Each question's answer as it stands: its widget's value, or the untouched
    // value while it has none. The palette, finishing and marking read these.
    std::vector<json::Json> answers_;
    // Positions of the answers changed on screen but not yet written: the next
    // change or finishing writes them.
    std::set<std::size_t> unsaved_;
    // Whether the child was told that answers could not be saved, or that the
    // clock finished the test but could not store it: once per test each.
    bool unsaved_reported_ = false;
    bool time_up_reported_ = false;
    // True while a box saying that the test was not stored is open.
    bool reporting_not_stored_ = false;
    std::vector<QPushButton*> palette_;
    QLabel* feedback_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* finish_ = nullptr;
    QPushButton* check_ = nullptr;
    QPushButton* read_aloud_ = nullptr;
    QTimer* ticker_ = nullptr;

    // Handlers of the page now running (nested ones inside open boxes included).
    int busy_ = 0;
    // A submission whose handover to the result page waits for the handlers
    // above it to return; whether the clock ran out.
    bool handover_pending_ = false;
    bool handover_auto_ = false;
    // The badges the stored attempt has just earned, for the result page.
    std::vector<rewards::Badge> new_badges_;
};

}  // namespace ilvor::pages
