/*
 * Lets the user fill in a header record, choose a month, and turn that month's ledger rows into an
 * upload file. The constructor opens the tables, binds the inputs to header fields through
 * storeText and ends in the state that reset sets up. chooseYear and chooseMonth build m_key and
 * tick the boxes that upload::offered names; makeLines reads boxes and header back and stores the
 * lines; writeFile writes them to drive A and unlocks check. What passes between the steps lives
 * in the two upload tables, m_key and the enabled state of the buttons, so the steps must run in
 * order.
 */
#include "bank/screens/xb7_screen.h"
#include "bank/drive_a.h"
#include "platform/core/error.h"
#include "platform/core/rocdate.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "platform/services/launcher.h"
#include "platform/services/prompt.h"
#include "platform/ui/edit.h"
#include "platform/ui/link.h"
#include "platform/ui/widgets.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace lorq::bank {

using upload::Item;

namespace {

// Signal handlers run inside Qt's event loop, which an exception must not cross, so an Error ends
// here as a warning box. Other exception types pass through. A direct call of a public method such
// as chooseMonth is not wrapped, and its Error reaches the caller.
template <class F>
void guarded(F&& f) {
    try {
        f();
    } catch (const Error& e) {
        prompt::warning(e.message());
    }
}

struct Choice {
    const char* caption;
    const char* code;
};

// The caption is what the user sees and the code is kept as item data, so findData and currentData
// work on codes. Adding the first entry to an empty combo box selects it, hence the reset to -1: a
// list without a stored code must show nothing.
QComboBox* codeList(const QString& name, std::initializer_list<Choice> choices, QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    for (const Choice& ch : choices) c->addItem(QString::fromUtf8(ch.caption), QString::fromUtf8(ch.code));
    c->setCurrentIndex(-1);
    return c;
}

QString chosenCode(const QComboBox* c) { return c->currentIndex() < 0 ? QString() : c->currentData().toString(); }

} // namespace

// An unset variable and an empty one both come back as an empty array, so either falls back to the
// fixed address. The link reads this once, when the screen is built.
QString Xb7Screen::uploadUrl() {
    const QByteArray env = qgetenv("LORQ_UPLOAD_URL");
    return env.isEmpty() ? QStringLiteral("https://ecpa.dgpa.gov.tw/") : QString::fromLocal8Bit(env);
}

Xb7Screen::Xb7Screen(QWidget* parent) : ui::Screen(kCaption, parent) {
    dbf::setHideDeleted(true);
    // Both upload tables are changed from this screen, with every edit and every making, so they
    // are opened exclusively; the ledgers below use the default mode. The members are plain
    // pointers that this class does not delete.
    m_header = &keep(dbf::Table::open(root::table(QStringLiteral("up/首")), dbf::OpenMode::Exclusive));
    m_lines = &keep(dbf::Table::open(root::table(QStringLiteral("up/中")), dbf::OpenMode::Exclusive));
    m_b1 = &keep(dbf::Table::open(root::table(QStringLiteral("dbf/b1"))));
    // A ledger that does not exist gets no entry, and sources() then passes a null pointer for it.
    // b1 above has no such check because the staff table is required.
    for (const char* name : {"b3", "b4", "a2", "c4", "c5", "c6", "c7"}) {
        const QString path = root::table(QStringLiteral("dbf/") + QString::fromUtf8(name));
        if (dbf::Table::exists(path)) m_ledgers.insert(QString::fromUtf8(name), &keep(dbf::Table::open(path)));
    }
    const int row = upload::headerRow(*m_header);
    upload::clearComputed(*m_header);

    auto* layout = new QVBoxLayout(this);
    auto* monthRow = new QHBoxLayout;
    monthRow->addWidget(new QLabel(QStringLiteral("月份："), this));
    m_year = new QComboBox(this);
    m_year->setObjectName(QStringLiteral("年"));
    // The ROC year is the Gregorian year less 1911: in 2024 it is 113, and the list offers 112,
    // 113 and 114.
    const int thisYear = roc::rocYear(roc::Clock::today().year());
    for (int y : {thisYear - 1, thisYear, thisYear + 1}) m_year->addItem(QString::number(y));
    m_year->setCurrentIndex(-1);
    m_month = new QComboBox(this);
    m_month->setObjectName(QStringLiteral("月"));
    // Padded to two digits, since the text becomes the tail of m_key: March is "03", not "3".
    for (int m = 1; m <= 12; ++m) m_month->addItem(QStringLiteral("%1").arg(m, 2, 10, QChar(u'0')));
    m_month->setCurrentIndex(-1);
    monthRow->addWidget(m_year);
    monthRow->addWidget(m_month);
    monthRow->addStretch();
    layout->addLayout(monthRow);
    // activated fires for a choice by the user and not for setCurrentIndex, so chooseYear and
    // chooseMonth can set the lists themselves without calling each other again.
    connect(m_year, &QComboBox::activated, this, [this] { guarded([this] { chooseYear(m_year->currentText()); }); });
    connect(m_month, &QComboBox::activated, this, [this] { guarded([this] { chooseMonth(m_month->currentText()); }); });

    // The header.
    auto* headerBox = new QGroupBox(QStringLiteral("待遇上傳標頭紀錄設定："), this);
    auto* hg = new QGridLayout(headerBox);
    int line = 0;
    const std::tuple<const char*, const char*, int, bool> typed[] = {
        {"a01", "報送機關代號", 10, true}, {"a02", "兼辦本業務機關代號", 10, false}, {"a04", "連絡人身分證", 10, true},
        {"a05", "連絡人姓名", 20, false},  {"a06", "連絡人電話", 20, false},          {"a07", "連絡人電子郵件", 50, false}};
    // The limits are in bytes, so a Chinese name fits fewer characters than the number suggests.
    for (auto [field, caption, bytes, upper] : typed) {
        auto* e = new ui::Edit(headerBox);
        e->setObjectName(QString::fromUtf8(caption));
        e->setMaxBytes(bytes);
        e->setUpperCase(upper);
        e->setText(m_header->trimmed(row, QString::fromUtf8(field)));
        // The handler outlives the loop, so it needs its own copy of the field name. textEdited
        // reports typing but not setText, so loading a value does not write it back to the table.
        const QString f = QString::fromUtf8(field);
        connect(e, &QLineEdit::textEdited, this, [this, f, e] { guarded([&] { storeText(f, e->text()); }); });
        hg->addWidget(new QLabel(QString::fromUtf8(caption), headerBox), line / 2, (line % 2) * 2);
        hg->addWidget(e, line / 2, (line % 2) * 2 + 1);
        ++line;
    }
    // Rounds up to an even number so that the read-only fields start on a fresh row: 6 stays 6,
    // while 7 would become 8.
    line += line % 2;
    const std::pair<const char*, const char*> shown[] = {
        {"a08", "上傳資料人數"}, {"a09", "上傳資料筆數"}, {"a10", "版本碼"}, {"a11", "資料年月"}, {"a13", "資料日期時間"}};
    for (auto [field, caption] : shown) {
        auto* e = new QLineEdit(headerBox);
        e->setObjectName(QString::fromUtf8(caption));
        e->setReadOnly(true);
        m_computed.insert(QString::fromUtf8(field), e);
        hg->addWidget(new QLabel(QString::fromUtf8(caption), headerBox), line / 2, (line % 2) * 2);
        hg->addWidget(e, line / 2, (line % 2) * 2 + 1);
        ++line;
    }
    auto* compression = codeList(QStringLiteral("檔案壓縮種類"), {{"ARJ32", "1"}, {"WINRAR", "2"}, {"無壓縮", "0"}}, headerBox);
    auto* medium = codeList(QStringLiteral("上傳媒體"), {{"上傳檔案", "1"}, {"磁片", "2"}, {"E-MAIL", "3"}}, headerBox);
    for (auto [list, field, caption] : {std::tuple{compression, "a03", "檔案壓縮種類"}, std::tuple{medium, "a12", "上傳媒體"}}) {
        // A stored code that is not in the list gives index -1, so nothing is selected and the
        // field keeps its value until the user chooses.
        list->setCurrentIndex(list->findData(m_header->trimmed(row, QString::fromUtf8(field))));
        const QString f = QString::fromUtf8(field);
        connect(list, &QComboBox::activated, this, [this, f, list] { guarded([&] { storeText(f, chosenCode(list)); }); });
        hg->addWidget(new QLabel(QString::fromUtf8(caption), headerBox), line / 2, (line % 2) * 2);
        hg->addWidget(list, line / 2, (line % 2) * 2 + 1);
        ++line;
    }
    auto* middle = new QHBoxLayout;
    middle->addWidget(headerBox, 3);
    layout->addLayout(middle);

    // The items.
    auto* itemsBox = new QGroupBox(this);
    auto* ig = new QGridLayout(itemsBox);
    ig->addWidget(new QLabel(QStringLiteral("報送單位"), itemsBox), 0, 0);
    ig->addWidget(new QLabel(QStringLiteral("表別名稱"), itemsBox), 0, 1);
    m_budget = codeList(QStringLiteral("預算別"), {{"公務預算", "0"}, {"作業基金", "1"}, {"其它費用", "2"}}, itemsBox);
    m_regional = codeList(QStringLiteral("地域別"), {{"山僻", "1"}, {"離島", "2"}, {"東台", "3"}}, itemsBox);
    m_regionClass = codeList(QStringLiteral("地區別"), {{"偏遠", "01"}, {"高山", "02"}, {"偏遠高山", "03"}}, itemsBox);
    // These choices are kept in the header record as well; makeLines reads 類 and 地 from there and
    // not from the lists.
    for (auto [list, field] : {std::pair{m_budget, "類"}, std::pair{m_regional, "地"}, std::pair{m_regionClass, "區"}}) {
        list->setCurrentIndex(list->findData(m_header->trimmed(row, QString::fromUtf8(field))));
        const QString f = QString::fromUtf8(field);
        QComboBox* l = list;
        connect(l, &QComboBox::activated, this, [this, f, l] { guarded([&] { storeText(f, chosenCode(l)); }); });
    }
    int r = 1;
    // Each call uses up one grid row, with up to two lists to the right of the box. It must run
    // once for each Item that upload::offered can name, because chooseMonth dereferences the entry
    // in m_boxes unchecked.
    auto addBox = [&](Item item, int column, QWidget* beside = nullptr, QWidget* beside2 = nullptr) {
        auto* b = new QCheckBox(upload::caption(item), itemsBox);
        b->setObjectName(upload::caption(item));
        m_boxes.insert(item, b);
        ig->addWidget(b, r, column);
        if (beside) ig->addWidget(beside, r, column + 1);
        if (beside2) ig->addWidget(beside2, r, column + 2);
        ++r;
    };
    ig->addWidget(new QLabel(QStringLiteral("個 人"), itemsBox), r++, 0);
    addBox(Item::Salary, 0, m_budget);
    addBox(Item::Regional, 0, m_regional, m_regionClass);
    for (Item item : {Item::Education, Item::Marriage, Item::Birth, Item::Funeral, Item::UntakenLeave, Item::Vacation,
                      Item::YearEnd, Item::Assessment})
        addBox(item, 0);
    ig->addWidget(new QLabel(QStringLiteral("機 關"), itemsBox), r++, 0);
    addBox(Item::Overtime, 0);
    addBox(Item::Duty, 0);
    middle->addWidget(itemsBox, 2);
    middle->setAlignment(headerBox, Qt::AlignTop);

    auto* steps = new QHBoxLayout;
    m_make = ui::button(QStringLiteral("1. 製作上傳資料"), this);
    m_write = ui::button(QStringLiteral("2. 產生上傳檔案"), this);
    m_check = ui::button(QStringLiteral("3. 上傳檔案檢核作業"), this);
    for (auto* b : {m_make, m_write, m_check}) steps->addWidget(b);
    connect(m_make, &QPushButton::clicked, this, [this] { guarded([this] { makeLines(); }); });
    connect(m_write, &QPushButton::clicked, this, [this] { guarded([this] { writeFile(); }); });
    connect(m_check, &QPushButton::clicked, this, [this] { guarded([this] { check(); }); });
    auto* link = new ui::LinkLabel(QStringLiteral("4. 進入「人事行政系統」上傳檔案"), uploadUrl(), this);
    link->setObjectName(QStringLiteral("4. 進入「人事行政系統」上傳檔案"));
    steps->addWidget(link);
    steps->addStretch();
    steps->addWidget(returnButton());
    layout->addLayout(steps);

    auto* help = new QLabel(
        QStringLiteral("操作說明：\n"
                       "1. 標示「非固定」的項目取自當月「非固定應發」項目，其項目名稱須與此處項目名稱（不含「(非固定)」）相同。\n"
                       "2. 選定月份後，有資料的項目自動勾選，不上傳的項目請取消勾選。\n"
                       "3. 製作檔案時自動命名，存於 A 磁碟。\n"
                       "4. 磁片送人事單位，或至「人事行政系統」網站以「自行開發系統（待遇傳輸格式）」上傳檔案。"),
        this);
    help->setObjectName(QStringLiteral("操作說明"));
    help->setWordWrap(true);
    layout->addWidget(help);

    // reset does not touch this button, so its starting state is set here; writeFile enables it.
    m_check->setEnabled(false);
    // Must come after all boxes, lists, buttons and computed fields exist, since reset uses them.
    // a10 is filled separately afterwards because showComputed leaves it out.
    reset();
    m_computed.value(QStringLiteral("a10"))->setText(m_header->trimmed(row, u"a10"));
    resize(1100, 640);
}

Xb7Screen::~Xb7Screen() = default;

// The values are matched by position, so their order must follow the members of upload::Sources.
upload::Sources Xb7Screen::sources() const {
    return {*m_b1,
            m_ledgers.value(QStringLiteral("b3")),
            m_ledgers.value(QStringLiteral("b4")),
            m_ledgers.value(QStringLiteral("a2")),
            m_ledgers.value(QStringLiteral("c4")),
            m_ledgers.value(QStringLiteral("c5")),
            m_ledgers.value(QStringLiteral("c6")),
            m_ledgers.value(QStringLiteral("c7"))};
}

// Each change goes straight into the record, with no separate save, so makeLines finds the current
// values there.
void Xb7Screen::storeText(const QString& field, const QString& text) {
    m_header->setText(upload::headerRow(*m_header), field, text);
}

void Xb7Screen::showComputed() {
    const int row = upload::headerRow(*m_header);
    for (const char* f : {"a08", "a09", "a11", "a13"})
        m_computed.value(QString::fromUtf8(f))->setText(m_header->trimmed(row, QString::fromUtf8(f)));
}

// Returns to the state without a month: nothing ticked, step 2 locked, m_key empty. The computed
// fields are cleared in the record before showComputed copies them to the screen; the other way
// round, the old figures would stay visible.
void Xb7Screen::reset() {
    for (QCheckBox* b : m_boxes) {
        b->setChecked(false);
        b->setEnabled(false);
    }
    for (QComboBox* c : {m_budget, m_regional, m_regionClass}) c->setEnabled(false);
    m_write->setEnabled(false);
    m_key.clear();
    upload::clearComputed(*m_header);
    showComputed();
}

// Text that is not in the list gives -1, which counts as no year. The month is dropped too, so the
// user has to choose it again and the boxes are worked out for the new year.
void Xb7Screen::chooseYear(const QString& year) {
    m_year->setCurrentIndex(m_year->findText(year));
    reset();
    m_month->setCurrentIndex(-1);
}

void Xb7Screen::chooseMonth(const QString& month) {
    m_month->setCurrentIndex(m_month->findText(month));
    reset();
    // Leaves the screen as reset left it; with m_key empty, makeLines does nothing.
    if (m_year->currentIndex() < 0 || m_month->currentIndex() < 0) return;
    // Year 113 and month "03" give "11303".
    m_key = m_year->currentText() + m_month->currentText();
    const upload::Offered o = upload::offered(sources(), m_key, m_year->currentText());
    for (Item item : o.ticked) {
        m_boxes.value(item)->setChecked(true);
        m_boxes.value(item)->setEnabled(true);
    }
    // Year-end is only unlocked here, not ticked; the user decides whether it goes along.
    if (o.yearEnd) m_boxes.value(Item::YearEnd)->setEnabled(true);
    m_budget->setEnabled(o.ticked.contains(Item::Salary));
    m_regional->setEnabled(o.ticked.contains(Item::Regional));
    m_regionClass->setEnabled(o.ticked.contains(Item::Regional));
}

void Xb7Screen::makeLines() {
    if (m_key.isEmpty()) return;
    QSet<Item> ticked;
    for (auto it = m_boxes.begin(); it != m_boxes.end(); ++it)
        if (it.value()->isChecked()) ticked.insert(it.key());
    const int row = upload::headerRow(*m_header);
    const upload::HeaderInput header{m_header->trimmed(row, u"a01"), m_header->trimmed(row, u"類"),
                                     m_header->trimmed(row, u"地")};
    // The ticked set, the header values and the key are all that the making takes from the screen,
    // besides the ledgers and the current time.
    const upload::Making making = upload::make(sources(), header, m_key, ticked, roc::Clock::now());
    // Has to precede showComputed, which reads the figures back from the header record.
    upload::store(*m_lines, *m_header, making);
    showComputed();
    // An empty making does not lock a button that an earlier making unlocked; writeFile's own
    // count covers that case.
    if (!making.lines.isEmpty()) m_write->setEnabled(true);
}

void Xb7Screen::writeFile() {
    // A making that found nothing leaves no lines: a file of the header alone would tell the
    // personnel system of a month without data.
    if (m_lines->visibleCount() == 0) {
        prompt::message(QStringLiteral("本次製作沒有任何上傳資料，未產生上傳檔案!!"), prompt::kTitle, prompt::Icon::Warning);
        return;
    }
    const prompt::Request ask{prompt::kTitle, QStringLiteral("將「上傳檔案磁片」放入 A 槽!!"), prompt::Buttons::OkCancel,
                              prompt::Icon::None, prompt::Answer::Cancel};
    if (prompt::ask(ask) != prompt::Answer::Ok) return;
    // If this throws, m_written keeps its earlier value and the line that enables step 3 is not
    // reached.
    m_written = upload::writeFile(*m_header, *m_lines, ensureDriveA());
    // The file is already written at this point, so a missing editor brings a message and step 3
    // is still unlocked.
    if (!launcher::openText(m_written))
        prompt::message(QStringLiteral("上傳檔案已寫入 %1，但無法開啟文字編輯器").arg(m_written), prompt::kTitle,
                        prompt::Icon::Warning);
    m_check->setEnabled(true);
}

void Xb7Screen::check() {
    const QString program = root::file(QStringLiteral("cpa/checkdata.exe"));
    if (!QFileInfo::exists(program)) {
        prompt::message(QStringLiteral("請先至「朔禾網站」執行「檢核程式」下載!!"), prompt::kTitle, prompt::Icon::None);
        return;
    }
    // The program gets no arguments; the path in m_written is not handed to it.
    if (!launcher::start(program, {})) prompt::warning(QStringLiteral("無法啟動檢核程式 %1").arg(program));
}

} // namespace lorq::bank
