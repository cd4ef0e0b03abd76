#pragma once
#include <QList>
#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace lorq::shell {

// One function button of the main screen and the screen it opens.
struct FunctionScreen {
    QString button;   // objectName of the button: "A01"
    QString caption;  // the button's caption
    QString group;    // heading of its group: "基本資料", "每月薪資", "其他作業"
    QString screen;   // the screen it opens: "XA1"
    // Makes the screen (it opens its own tables and may throw lorq::Error); empty while the
    // screen is not built yet.
    std::function<QDialog*(QWidget* parent)> make;
};

// The 22 function buttons in the order of the main screen, group by group.
const QList<FunctionScreen>& functionScreens();
const FunctionScreen* findFunctionScreen(const QString& button);

// The message of a button whose screen is not built yet.
QString notAvailableMessage(const FunctionScreen& f);

} // namespace lorq::shell
