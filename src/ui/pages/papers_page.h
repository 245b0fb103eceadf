#pragma once
// One child's list of tests: a card per paper the child may take, with buttons
// to start it, print a blank copy and (for tests made in the program) remove
// it, below a row that leads to the dashboard, making a test, the results and
// back to the child picker.

#include "core/papers/paper.h"
#include "core/library/paper_summary.h"
#include "ui/pages/page.h"

#include <map>
#include <utility>
#include <vector>

class QCheckBox;
class QScrollArea;
class QVBoxLayout;

namespace ilvor::pages {

class PapersPage : public Page {
    Q_OBJECT
public:
    PapersPage(std::shared_ptr<storage::Database> db, const storage::Student& student, QWidget* parent = nullptr);

    // Ticks or clears "Show tests for other grades too", as the window keeps it
    // from one visit of the page to the next.
    void set_other_grades(bool shown);

    // The first listed paper's "Start test": a child comes here to start one.
    // None (the page's first control) when no paper can be started.
    QWidget* first_control() override;

signals:
    // The box "Show tests for other grades too" was ticked or cleared.
    void other_grades_changed(bool shown);
    void profile_requested(const storage::Student& student);
    void history_requested(const storage::Student& student);
    void make_test_requested(const storage::Student& student);
    void students_requested();
    // The child chose a paper and how to take it ("test" or "practice").
    void test_requested(const storage::Student& student, const paper::Paper& paper, const paper::AnswerKey& key,
                        const QString& mode);

protected:
    // Looks at the view once the page is on screen: the cards made before fill it, or more are made.
    void showEvent(QShowEvent* event) override;

private:
    // A card on the list and what it was made from.
    struct Card {
        QWidget* widget = nullptr;
        storage::PaperRecord record;
        paper_summary::Opened opened;
    };
    // Cards by paper id and version.
    using Cards = std::map<std::pair<QString, long long>, Card>;

    // Fills the list again from the database, keeping the cards of papers still
    // listed whose files are unchanged: ticking the box adds the other grades'
    // cards to the child's own, and a file changed on disk gets a new card.
    // The cards are made for the top of the list (_cards_to_cover), at least as
    // far down as they were made before, and the rest as the list is scrolled towards them
    // (_make_more); a paper's file is read when its card is made, so that
    // ticking the box for other grades reads only the files of the cards shown.
    // `busy` is the card whose button is being handled, if any: it is deleted
    // only once that is done.
    void _fill(const QWidget* busy = nullptr);
    // The cards a list filled anew makes: enough to cover the view and the
    // screen below it (the page shows no more), at most CARDS_AT_ONCE.
    std::size_t _cards_to_cover() const;
    // Makes the cards of the next listed papers when the view is within a
    // screen of the end of the cards made so far.
    void _make_more();
    // Calls _make_more on the next turn of the event loop while cards are to be made.
    void _make_more_soon();
    // Reads the records' files and puts their cards at the end of the list, in order (_add_card).
    void _add_cards(const std::vector<storage::PaperRecord>& records, Cards& old);
    // Puts the paper's card at the end of the list: the one in `old` when it was
    // made from the same record and file (taken out of `old`), else a new one;
    // returns the card.
    QWidget* _add_card(const storage::PaperRecord& record, const paper_summary::Opened& opened, Cards& old);
    QWidget* _paper_card(const storage::PaperRecord& record, const paper_summary::Opened& opened);
    void _remove(const storage::PaperRecord& record);
    // Puts the focus on the card at `place` in the list (the last when the
    // list is shorter), or on the box above the list when it has none left.
    void _focus_card(int place);
    void _start(const storage::PaperRecord& record);

    const storage::Student student_;
    QCheckBox* all_grades_ = nullptr;
    QScrollArea* list_scroll_ = nullptr;
    QWidget* list_host_ = nullptr;
    QVBoxLayout* list_layout_ = nullptr;  // the cards (or the empty-list note), then a stretch
    Cards cards_;  // the cards on the list
    // The listed papers after the last card made, in list order.
    std::vector<storage::PaperRecord> unmade_;
};

}  // namespace ilvor::pages
