// Tab goes through every dialog in the order it is read: left to right along
// a row, then down, and back to the top only once, from the last control to
// the first; every stop named for a screen reader, and the round closing on
// the control the dialog opens on.
#include "support/ui/dialog_parts.h"
#include "support/ui/every_dialog.h"
#include "support/ui/keyboard_back.h"

#include "ui/base/interaction.h"
#include "ui/pages/make_test_dialog.h"
#include "ui/parent/question_bank_dialog.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

using namespace ilvor;

namespace {

using ilvor::testing::shown_name;

// Where a widget stands in its window as laid out, whatever a scroll area
// around it is scrolled to.
QRect laid_out(const QWidget* widget)
{
    QPoint at;
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        const QWidget* holder = w->parentWidget();
        const bool scrolled = holder && qobject_cast<const QAbstractScrollArea*>(holder->parentWidget())
                              && static_cast<const QAbstractScrollArea*>(holder->parentWidget())->viewport() == holder;
        if (!scrolled) at += w->pos();
    }
    return {at, widget->size()};
}

struct Stop {
    QString name;
    QRect place;
    bool named;  // what a screen reader says of it is not empty
};

// Whether a screen reader has a name to say for the control: its own, its
// text or its label's.
bool read_by_name(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face && !face->text(QAccessible::Name).trimmed().isEmpty();
}

// The round of stops Tab goes through, from the focused control (or the first
// it reaches, when the focus is on a holder of controls) until it comes round
// to one again. A control the dialog opens on that Tab reaches must be in the
// round: the round closes on it.
std::vector<Stop> tab_chain(QDialog& dialog)
{
    if (!ilvor::testing::give_keyboard(dialog)) return {};
    // A window with nothing to focus (a bar of work going on) has no round.
    if (!dialog.isAncestorOf(QApplication::focusWidget())) return {};
    QWidget* const opened_on = QApplication::focusWidget();
    const bool opened_on_a_stop = (opened_on->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
    std::vector<QWidget*> visited;
    for (QWidget* at = opened_on; at && dialog.isAncestorOf(at); at = QApplication::focusWidget()) {
        if (const auto seen = std::find(visited.begin(), visited.end(), at); seen != visited.end()) {
            std::vector<Stop> stops;
            for (auto stop = seen; stop != visited.end(); ++stop)
                stops.push_back({shown_name(*stop), laid_out(*stop), read_by_name(*stop)});
            EXPECT_TRUE(!opened_on_a_stop || seen == visited.begin())
                << dialog.windowTitle().toStdString() << ": Tab never comes back to " << shown_name(opened_on).toStdString();
            return stops;
        }
        if (visited.size() > 100) break;
        visited.push_back(at);
        QTest::keyClick(at, Qt::Key_Tab);
    }
    ADD_FAILURE() << "Tab leaves the dialog or never comes round: " << dialog.windowTitle().toStdString();
    return {};
}

// The steps of a chain that go back up the screen: a stop wholly above the
// one before it, further than the row that one stands in.
QStringList jumps_back_up(const std::vector<Stop>& chain)
{
    QStringList jumps;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const Stop& from = chain[i];
        const Stop& to = chain[(i + 1) % chain.size()];
        if (to.place.bottom() < from.place.top())
            jumps << from.name + QStringLiteral(" -> ") + to.name;
    }
    return jumps;
}

QString described(const std::vector<Stop>& chain)
{
    QStringList parts;
    for (const Stop& stop : chain)
        parts << QStringLiteral("%1 (%2,%3)").arg(stop.name).arg(stop.place.x()).arg(stop.place.y());
    return parts.join(QStringLiteral(", "));
}

class TabOrder : public ilvor::testing::EveryDialog {};

}  // namespace

TEST_F(TabOrder, TabFollowsTheScreenInEveryDialogWithOneWrapFromTheLastToTheFirst)
{
    int chains = 0;
    for (const DialogCase& c : dialogs()) {
        int step = 0;
        c.open([&](QDialog& dialog, const QStringList&) {
            ++step;
            const std::vector<Stop> chain = tab_chain(dialog);
            if (chain.size() < 2) return;
            ++chains;
            // The wrap from the last control to the first is the one way up.
            const QStringList jumps = jumps_back_up(chain);
            EXPECT_LE(jumps.size(), 1) << c.name << " step " << step << ": " << jumps.join(QStringLiteral("; ")).toStdString()
                                       << "\n  chain: " << described(chain).toStdString();
            // Every stop has a name a screen reader says.
            for (const Stop& stop : chain)
                EXPECT_TRUE(stop.named) << c.name << " step " << step << ": " << stop.name.toStdString() << " has no name";
        });
    }
    EXPECT_GT(chains, 12);
    EXPECT_TRUE(answers.errors.empty()) << answers.errors.front().toStdString();
}

// The tick boxes of the make-a-test dialogs are made again for another grade:
// Tab still comes to them between the grade and the number of questions.
TEST_F(TabOrder, TheTickBoxesOfAnotherGradeStayInReadingOrder)
{
    pages::MakeTestDialog own(window.get(), *db, child);
    parent::MakeTestForChildren from_bank(window.get(), *db);
    for (QDialog* dialog : std::initializer_list<QDialog*>{&own, &from_bank}) {
        keyboard_in_window();
        const QPointer<QWidget> opener = window->focusWidget();
        answers.next_dialog([&](QDialog& shown) {
            shown.show();
            auto* grade = shown.findChild<QComboBox*>(QStringLiteral("Grade"));
            EXPECT_GT(grade->count(), 1);
            grade->setCurrentIndex(grade->currentIndex() == 0 ? 1 : 0);
            settle(shown);
            grade->setFocus(Qt::TabFocusReason);
            const std::vector<Stop> chain = tab_chain(shown);
            EXPECT_LE(jumps_back_up(chain).size(), 1) << described(chain).toStdString();
            EXPECT_GT(chain.size(), 5u);
            shown.hide();
            return int(QDialog::Rejected);
        });
        interaction::exec(*dialog);
        ilvor::testing::expect_keyboard_back(*window, opener, dialog->windowTitle().toStdString() + " closed");
    }
}
