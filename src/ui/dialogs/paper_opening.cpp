#include "ui/dialogs/paper_opening.h"

#include "core/base/errors.h"
#include "core/library/library.h"
#include "core/base/places.h"
#include "ui/base/interaction.h"

namespace ilvor::paper_opening {

QString could_not_open(const QString& title, const QString& reason, const QString& consequence)
{
    return title + QStringLiteral(" could not be opened") + consequence + QStringLiteral(": ") + reason;
}

std::optional<paper::LoadedPaper> open_or_tell(QWidget* parent, const storage::PaperRecord& record,
                                               const QString& consequence)
{
    QString reason;
    try {
        return library::open_paper(record);
    } catch (const FileError& error) {  // missing, or not where the program keeps papers
        reason = error.message();
    } catch (const ValueError& error) {  // an invalid paper, or text that is no JSON document
        reason = error.message();
    }
    interaction::warning(parent, places::APP_NAME, could_not_open(record.title, reason, consequence));
    return std::nullopt;
}

}  // namespace ilvor::paper_opening
