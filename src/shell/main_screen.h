#pragma once
#include "platform/dbf/table.h"
#include <QHash>
#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lorq::ui {
class LinkLabel;
}

namespace lorq::shell {

struct FunctionScreen;

// The main screen: the unit's headline, the support line, the login box, the 22 function
// buttons and the exit button. It is the only screen that ends the run: it emits `ended()`
// after the exit button, a close of the window or the third wrong password.
class MainScreen : public QWidget {
    Q_OBJECT
public:
    explicit MainScreen(QWidget* parent = nullptr);
    ~MainScreen() override;

    bool loggedIn() const { return m_loggedIn; }
    int failures() const { return m_failures; }
    bool hasEnded() const { return m_ended; }

signals:
    void ended();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWidgets();
    void showUnitRecord();
    void leaveLoginBox();
    void loginSucceeded(const QString& entry);
    void openFunction(const FunctionScreen& f);
    void exitProgram();
    void end();
    void closeTables();

    dbf::Table m_a1;
    QString m_openError;
    int m_failures = 0;
    bool m_loggedIn = false;
    bool m_ended = false;
    bool m_checking = false;

    QLabel* m_unitName1 = nullptr;
    QLabel* m_unitName2 = nullptr;
    QLabel* m_support = nullptr;
    ui::LinkLabel* m_webLink = nullptr;
    QFrame* m_loginFrame = nullptr;
    QLineEdit* m_password = nullptr;
    QHash<QString, QPushButton*> m_buttons;
    QPushButton* m_exit = nullptr;
};

} // namespace lorq::shell
