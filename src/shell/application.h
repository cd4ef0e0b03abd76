#pragma once

class QApplication;
class QCoreApplication;

namespace lorq::shell {

// What the program sets once for the whole run before its first window: the name, that
// closing a window does not end the run, and Qt's own dialogs (file picker, printer dialog,
// print preview) in Traditional Chinese. No display name is set: the window system would
// add it to every caption, and captions stand exactly as the screens give them.
void setUpApplication(QApplication& app);

// Loads Qt's own Traditional Chinese translation; false when it is not installed.
bool loadQtTranslations(QCoreApplication& app);

} // namespace lorq::shell
