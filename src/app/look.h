#pragma once
// The application's names and look, set before the splash is shown. Kept apart
// from the rest of start-up so that what shows only the splash links only this.

class QApplication;

namespace ilvor::look {

// Lets the faces the program names ("Segoe UI" and the other Windows faces)
// fall back to the faces this computer has.
void substitute_fonts();
// The application's names and look: style, palette, stylesheet, window icon, fonts.
void configure_application(QApplication& app);

}  // namespace ilvor::look
