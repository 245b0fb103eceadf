#pragma once
// An interaction that hands every question on to another: a test's own
// interaction derives from it and changes only what it watches or adds to.

#include "ui/base/interaction.h"

#include <memory>
#include <utility>

namespace ilvor::testing {

class ForwardingInteraction : public interaction::Interaction {
public:
    explicit ForwardingInteraction(std::unique_ptr<interaction::Interaction> inner) : inner_(std::move(inner)) {}

    // Gives the wrapped interaction back to whoever installs the result.
    std::unique_ptr<interaction::Interaction> release() { return std::move(inner_); }

    int exec(QDialog& dialog) override { return inner_->exec(dialog); }
    QMessageBox::StandardButton message(QWidget* parent, interaction::Box kind, const QString& title,
                                        const QString& text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton default_button) override
    {
        return inner_->message(parent, kind, title, text, buttons, default_button);
    }
    QString open_file(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) override
    {
        return inner_->open_file(parent, caption, folder, filter);
    }
    QString save_file(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter) override
    {
        return inner_->save_file(parent, caption, suggested, filter);
    }
    void unexpected(std::exception_ptr error) noexcept override { inner_->unexpected(error); }

private:
    std::unique_ptr<interaction::Interaction> inner_;
};

}  // namespace ilvor::testing
