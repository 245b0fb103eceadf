// A one-line heading cuts its text only where the whole text does not fit the
// width it is given: at exactly the width it asks for, the text is whole. The
// header's page title shows whole on the smallest screen beside the program's
// name and the Home button.
#include "support/ui/child_pages_fixture.h"

#include "ui/pages/one_line_label.h"
#include "ui/base/theme.h"

#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

using namespace ilvor;

TEST(OneLineLabel, IsWholeAtTheWidthItAsksForAndCutOnlyBelowIt)
{
    const QStringList texts = {QStringLiteral("Who is taking a test?"), QStringLiteral("Your results"),
                               QStringLiteral("Mia's dashboard"), QStringLiteral("Results for Mia")};
    for (const int pixels : {13, 14, 15, 17, 20, 28}) {
        for (const QString& text : texts) {
            pages::OneLineLabel label(text, QStringLiteral("Heading"));
            label.setStyleSheet(QStringLiteral("font-size: %1px;").arg(pixels));
            label.show();
            const QString where = text.toStdString().c_str() + QStringLiteral(" at %1px").arg(pixels);
            label.resize(label.sizeHint().width(), label.sizeHint().height());
            EXPECT_EQ(label.text(), text) << where.toStdString();
            label.resize(label.sizeHint().width() - 4, label.sizeHint().height());
            EXPECT_TRUE(label.text().endsWith(QChar(0x2026))) << where.toStdString() << ": " << label.text().toStdString();
            EXPECT_EQ(label.toolTip(), text);
            EXPECT_EQ(label.accessibleName(), text);
        }
    }
}

namespace {

class HeaderTitle : public ilvor::testing::ChildPages {
protected:
    HeaderTitle() { qApp->setStyleSheet(theme::STYLESHEET()); }
    ~HeaderTitle() override { qApp->setStyleSheet(QString()); }
};

}  // namespace

TEST_F(HeaderTitle, IsWholeOnTheSmallestScreenWhereThereIsRoom)
{
    const storage::Student child = db->add_student(QStringLiteral("Mia"), 1);
    window->resize(1024, 600);
    auto* title = window->findChild<QLabel*>(QStringLiteral("PageTitle"));
    ASSERT_NE(title, nullptr);
    const std::function<void()> pages[] = {[&] { window->show_students(); }, [&] { window->show_history(child); },
                                           [&] { window->show_papers(child); }, [&] { window->show_profile(child); }};
    for (const auto& show : pages) {
        show();
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(title->text(), window->page_title_text()) << title->width();
    }
}
