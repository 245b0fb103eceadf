#pragma once
// What the child's and the parent's make-a-test dialogs share: how they end.
// The test is written when the dialog's button is pressed; a refusal (no
// questions to choose from, say) is shown over the dialog, which stays open so
// the choices can be changed. The dialog closes accepted only once the test exists.
// Closed another way after a choice was changed, it asks whether to make the
// test first.

#include "core/making/generator.h"
#include "core/storage/storage.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <optional>

class QComboBox;
class QDialogButtonBox;

namespace ilvor::test_making_dialog {

class TestMakingDialog : public QDialog {
    Q_OBJECT
public:
    // The test made; none before the dialog closed accepted.
    const std::optional<storage::PaperRecord>& made() const { return made_; }

protected:
    TestMakingDialog(QWidget* parent, storage::Database& db);

    // Makes the test the dialog's choices ask for and closes accepted, or warns
    // why not about `choices` (the first of the choices the refusal is about),
    // which takes the focus back, and stays open.
    void make(const generator::TestRequest& request, QWidget* choices);

    // The time-limit chooser ("TimeLimit"): "No time limit", then each of
    // `minutes` ("1 hour" for 60).
    static QComboBox* time_limit_box(std::initializer_list<int> minutes);
    // The limit chosen in such a box; none for no limit.
    static std::optional<int> time_limit(const QComboBox& box);
    // OK, reading `ok_text`, runs `ok` (guarded); Cancel closes the dialog.
    // `ok` is what Save runs when closing asks.
    QDialogButtonBox* ok_cancel(const QString& ok_text, std::function<void()> ok);
    // Called once the dialog's choices are made and set: what they hold now
    // is what it opened with.
    void keep_opened_choices();

    void done(int result) override;

    storage::Database& db_;

private:
    std::optional<storage::PaperRecord> made_;
    std::function<void()> ok_;
    QStringList opened_;
};

}  // namespace ilvor::test_making_dialog
