/*
 * Turns the options of a question into a column of checkable buttons and translates between their
 * checked states and a JSON array of option ids. The constructor builds the buttons once and
 * records each beside its option id; value() and set_value() walk that same list, while the button
 * group only enforces the single choice. A toggle emits changed() whether it comes from a click or
 * from set_value().
 */
#include "ui/question_widgets/choice_widget.h"

#include "core/base/format.h"
#include "ui/controls/wrapped_text.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ilvor::question_widgets {

QString option_letter(int index)
{
    return format::letter_label(static_cast<std::size_t>(index), LETTERS);
}

ChoiceWidget::ChoiceWidget(paper::Question q) : QuestionWidget(std::move(q))
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    if (question().multiple) {
        auto* hint = new QLabel(QStringLiteral("Choose all the correct answers."));
        hint->setObjectName(QStringLiteral("Muted"));
        layout->addWidget(hint);
    }
    group_ = new QButtonGroup(this);
    group_->setExclusive(!question().multiple);

    const bool lettered = question().type == u"mcq";
    for (int i = 0; i < static_cast<int>(question().options.size()); ++i) {
        const paper::Choice& option = question().options[static_cast<std::size_t>(i)];
        // A button reads '&' as a shortcut marker; doubled, it shows as written.
        QString text = option.text;
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The two-argument arg() fills both places in one pass, so a "%1" inside an option's own
        // text stays as written. The first option "Cat & dog" of an mcq becomes "  A.   Cat &&
        // dog".
        const QString label = lettered ? QStringLiteral("  %1.   %2").arg(option_letter(i), text)
                                       : QStringLiteral("  ") + text;
        // A long option grows the button taller, never the card wider.
        auto* button = new wrapped_text::WrappedButton(label);
        button->setObjectName(QStringLiteral("Option"));
        button->setCheckable(true);
        button->setMinimumHeight(56);
        group_->addButton(button);
        buttons_.emplace_back(option.id, button);
        layout->addWidget(button);
        connect(button, &QPushButton::toggled, this, [this] { emit changed(); });
    }
    layout->addStretch();
}

Json ChoiceWidget::value() const
{
    Json ids = Json::array();
    for (const auto& [id, button] : buttons_)
        if (button->isChecked()) ids.push_back(json::from_qstring(id));
    return ids;
}

void ChoiceWidget::set_value(const Json& value)
{
    QStringList wanted;
    if (value.is_array())
        for (const Json& entry : value)
            if (entry.is_string()) wanted << json::to_qstring(entry);
    // In an exclusive group, setChecked(false) on the checked button is ignored, and checking
    // another button releases it. Going from the first option to the third therefore works in one
    // pass, and if several ids are listed there, the last one in option order wins.
    for (const auto& [id, button] : buttons_) button->setChecked(wanted.contains(id));
}

}  // namespace ilvor::question_widgets
