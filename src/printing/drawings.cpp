// What every drawing shares: the bold font of its numbers and the size at which
// they print as high as the documents' body text.
#include "printing/drawings.h"

#include <cmath>

namespace ilvor::drawings::detail {

QFont drawing_font(int pixel_size)
{
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(pixel_size);
    font.setBold(true);
    return font;
}

int body_size_in(int width, int printed_width)
{
    return static_cast<int>(std::ceil(PRINTED_TEXT_PIXELS * width / printed_width - 1e-9)) + 2;
}

}  // namespace ilvor::drawings::detail
