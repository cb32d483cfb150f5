#include "app/msg_get.h"

#include <QCheckBox>
#include <QDate>
#include <QDialog>
#include <QDoubleValidator>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <functional>
#include <iostream>
#include <optional>
#include <vector>

#include "core/encoding.h"
#include "kit/kit.h"
#include "kit/resources_p.h"
#include "system/files.h"

namespace tp {

namespace {

// The dialog is as wide as the kit's text cells from column 20 to 59.5 (8 pixels a column);
// its controls keep their order (prompt, then the picture and the field, then Ok and Cancel)
// and take the room their text needs, so nothing overlaps or is cut off at any font size.
constexpr int kDialogWidth = 316;
constexpr int kBitmapSize = 20;
constexpr int kFieldWidth = 120;
constexpr int kButtonWidth = 35;

QString Screen(const std::string& ansi) {
    return QString::fromStdString(AnsiToUtf8(ansi));
}

std::string Ansi(const QString& screen) {
    return Utf8ToAnsi(screen.toStdString());
}

// The edit field of one kind of value: its widget and how to read it back. `read` gives nothing
// when the field does not hold a valid value.
struct ValueField {
    QWidget* widget = nullptr;
    std::function<std::optional<Value>()> read;
};

// A fixed-width entry shows its text without the blanks that pad it, and gives it back padded.
ValueField TextField(const Value& value, QWidget* parent) {
    const std::string text = value.AsText();
    std::string shown = text;
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    auto* edit = new QLineEdit(Screen(shown), parent);
    if (!text.empty()) edit->setMaxLength(static_cast<int>(text.size()));
    return {
        edit, [edit, value, text] {
            std::string typed = Ansi(edit->text());
            if (typed.size() < text.size()) typed.append(text.size() - typed.size(), ' ');
            return std::optional<Value>(value.IsLongText() ? Value::LongText(typed) : Value(typed));
        }};
}

ValueField NumberField(const Value& value, QWidget* parent) {
    auto* edit = new QLineEdit(QString::fromStdString(ToText(value)), parent);
    edit->setAlignment(Qt::AlignRight);
    // Numbers are written with a point and no thousands separators, whatever the locale.
    auto* validator = new QDoubleValidator(edit);
    validator->setLocale(QLocale::c());
    validator->setNotation(QDoubleValidator::StandardNotation);
    const int decimals = value.Decimals();
    if (decimals >= 0) validator->setDecimals(decimals);
    edit->setValidator(validator);
    return {edit, [edit, decimals] {
                const double n = ReadNumber(edit->text().toStdString());
                return std::optional<Value>(decimals >= 0 ? Value::Number(n, decimals) : Value(n));
            }};
}

// The date format's fields: where each starts in the date text and how many digits it has.
struct DatePart {
    char cPart;  // 'Y', 'M' or 'D'
    std::size_t nPos;
    std::size_t nDigits;
};

std::vector<DatePart> DateParts(const std::string& format) {
    std::vector<DatePart> parts;
    for (std::size_t i = 0; i < format.size();) {
        const std::string_view rest(format.data() + i, format.size() - i);
        std::size_t digits = 0;
        if (rest.starts_with("YYYY")) {
            digits = 4;
        } else if (rest.starts_with("YY") || rest.starts_with("MM") || rest.starts_with("DD")) {
            digits = 2;
        }
        if (digits > 0) {
            parts.push_back({rest[0], i, digits});
            i += digits;
        } else {
            ++i;
        }
    }
    return parts;
}

// A digit for every field's place, the format's other characters as they are.
QString DateMask(const std::string& format) {
    QString mask;
    const std::vector<DatePart> parts = DateParts(format);
    auto part = parts.begin();
    for (std::size_t i = 0; i < format.size();) {
        if (part != parts.end() && part->nPos == i) {
            mask += QString(static_cast<qsizetype>(part->nDigits), QLatin1Char('9'));
            i += part->nDigits;
            ++part;
        } else {
            mask += QLatin1Char('\\');
            mask += QLatin1Char(format[i++]);
        }
    }
    return mask + QStringLiteral("; ");  // untyped digits show as blanks, as the empty date does
}

// A two-digit year is taken within fifty years of the year the value had (of today when it had
// none), so that the year shown comes back as it was.
int FullYear(int twoDigits, int nearYear) {
    const int earliest = nearYear - 50;
    int year = earliest - earliest % 100 + twoDigits;
    if (year < earliest) year += 100;
    return year;
}

// The date typed in the current format: all blank is the empty date; anything else must be a
// real day.
std::optional<Date> ReadDate(const std::string& text, const Date& was) {
    const std::string& format = DateFormat();
    if (text.size() != format.size()) return std::nullopt;
    Date date = was;
    if (was.IsEmpty()) {
        const QDate today = QDate::currentDate();
        date = {today.year(), today.month(), today.day()};
    }
    const int nearYear = date.nYear;
    bool allBlank = true;
    bool anyBlank = false;
    for (const DatePart& f : DateParts(format)) {
        int n = 0;
        for (std::size_t i = f.nPos; i < f.nPos + f.nDigits; ++i) {
            const char c = text[i];
            if (c >= '0' && c <= '9') {
                n = n * 10 + (c - '0');
                allBlank = false;
            } else {
                anyBlank = true;
            }
        }
        if (f.cPart == 'Y') date.nYear = f.nDigits == 2 ? FullYear(n, nearYear) : n;
        if (f.cPart == 'M') date.nMonth = n;
        if (f.cPart == 'D') date.nDay = n;
    }
    if (allBlank) return Date{};
    if (anyBlank || !QDate::isValid(date.nYear, date.nMonth, date.nDay)) return std::nullopt;
    return date;
}

ValueField DateField(const Value& value, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setInputMask(DateMask(DateFormat()));
    edit->setText(QString::fromStdString(DateText(value.AsDate())));
    const Date was = value.AsDate();
    return {edit, [edit, was]() -> std::optional<Value> {
                const std::optional<Date> date = ReadDate(Ansi(edit->displayText()), was);
                if (!date) return std::nullopt;
                return Value(*date);
            }};
}

ValueField FlagField(const Value& value, QWidget* parent) {
    auto* box = new QCheckBox(parent);
    box->setChecked(value.AsFlag());
    return {box, [box] { return std::optional<Value>(Value(box->isChecked())); }};
}

// Lists, objects and blocks have no typed form: shown, never changed.
ValueField ShownField(const Value& value, QWidget* parent) {
    auto* edit = new QLineEdit(Screen(ToText(value)), parent);
    edit->setReadOnly(true);
    return {edit, [value] { return std::optional<Value>(value); }};
}

ValueField MakeField(const Value& value, QWidget* parent) {
    switch (value.GetKind()) {
        case Value::Kind::None:
        case Value::Kind::Text:
            return TextField(value, parent);
        case Value::Kind::Number:
            return NumberField(value, parent);
        case Value::Kind::Date:
            return DateField(value, parent);
        case Value::Kind::Flag:
            return FlagField(value, parent);
        case Value::Kind::List:
        case Value::Kind::Object:
        case Value::Kind::Block:
            break;
    }
    return ShownField(value, parent);
}

// What the field looks like before anyone touches it, to tell an untouched field from an
// edited one.
QString FieldState(QWidget* field) {
    if (auto* edit = qobject_cast<QLineEdit*>(field)) return edit->displayText();
    if (auto* box = qobject_cast<QCheckBox*>(field)) return box->isChecked() ? "T" : "F";
    return {};
}

// Both pictures, when both are given, lie on one place.
void AddBitmap(QWidget& place, const QString& objectName, const QImage& image) {
    auto* bitmap = new QLabel(&place);
    bitmap->setObjectName(objectName);
    bitmap->setFrameStyle(QFrame::NoFrame);
    bitmap->setScaledContents(true);  // stretched to the place, whatever the picture's size
    bitmap->setPixmap(QPixmap::fromImage(image));
    bitmap->setGeometry(0, 0, kBitmapSize, kBitmapSize);
}

QPushButton* AddButton(QDialog& dialog, const char* objectName, const char* text) {
    auto* button = new QPushButton(QString::fromLatin1(text), &dialog);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setMinimumWidth(kButtonWidth);
    return button;
}

bool ScriptedAnswer(const std::string& cTitle, const std::string& cPrompt, const Value& uValue) {
    const bool ok = PopAnswer() == Answer::Ok;
    std::cerr << "tagprint: " << AnsiToUtf8(cTitle) << ": " << AnsiToUtf8(cPrompt) << " ["
              << AnsiToUtf8(ToText(uValue)) << "] answered " << (ok ? "Ok" : "Cancel") << std::endl;
    return ok;
}

}  // namespace

std::unique_ptr<QDialog> MakeMsgGetDialog(const std::string& cTitle, const std::string& cPrompt,
                                          Value& uValue, const std::string& cBmpFile,
                                          const std::string& cResName) {
    EnsureApplication();
    QWidget* parent = ActiveWindow() ? ActiveWindow() : WndMain();
    auto owned = std::make_unique<QDialog>(parent);
    QDialog& dialog = *owned;
    dialog.setModal(true);
    dialog.setWindowTitle(Screen(cTitle));
    // The font is the system's, as in every other window: a fixed pixel size reads small beside
    // them, and smaller still on a screen of many dots per inch.

    // Three rows: the prompt over the field; the picture left of the field; Ok and Cancel.
    auto* grid = new QGridLayout(&dialog);
    grid->setColumnMinimumWidth(0, kBitmapSize);
    grid->setColumnStretch(2, 1);

    auto* prompt = new QLabel(&dialog);
    prompt->setObjectName("prompt");
    prompt->setTextFormat(Qt::PlainText);
    prompt->setText(Screen(cPrompt));
    prompt->setWordWrap(true);
    grid->addWidget(prompt, 0, 1, 1, 2);

    if (!cBmpFile.empty() || !cResName.empty()) {
        auto* place = new QWidget(&dialog);
        place->setObjectName("bitmaps");
        place->setFixedSize(kBitmapSize, kBitmapSize);
        if (!cBmpFile.empty()) {
            AddBitmap(*place, "bitmapFile",
                      QImage(QFile::decodeName(QByteArray::fromStdString(cBmpFile))));
        }
        if (!cResName.empty()) {
            AddBitmap(*place, "bitmapResource", LoadResourceImage(GetResources(), cResName));
        }
        grid->addWidget(place, 1, 0, Qt::AlignTop);
    }

    const ValueField field = MakeField(uValue, &dialog);
    field.widget->setObjectName("value");
    field.widget->setMinimumWidth(kFieldWidth);
    grid->addWidget(field.widget, 1, 1, Qt::AlignLeft);
    field.widget->setFocus();
    const QString untouched = FieldState(field.widget);

    QPushButton* ok = AddButton(dialog, "ok", "&Ok");
    ok->setDefault(true);
    QPushButton* cancel = AddButton(dialog, "cancel", "&Cancel");
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 2, 0, 1, 3);

    // Only the size is fixed: the dialog is centred over its parent (or the screen) when shown.
    const int width = std::max(kDialogWidth, dialog.sizeHint().width());
    const int height =
        dialog.hasHeightForWidth() ? dialog.heightForWidth(width) : dialog.sizeHint().height();
    dialog.setFixedSize(width, height);

    QObject::connect(ok, &QPushButton::clicked, &dialog, [&dialog, &uValue, field, untouched] {
        // A field nobody edited gives the value back as it came, not as its shown form reads.
        if (FieldState(field.widget) == untouched) {
            dialog.accept();
            return;
        }
        const std::optional<Value> entered = field.read();
        if (!entered) {
            MsgBeep();
            field.widget->setFocus();
            return;
        }
        uValue = *entered;
        dialog.accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return owned;
}

bool ExecMsgGet(const std::string& cTitle, const std::string& cPrompt, Value& uValue,
                const std::string& cBmpFile, const std::string& cResName) {
    // The dialog edits a copy: the caller's value changes only once Ok has closed it.
    Value work = uValue;
    const std::unique_ptr<QDialog> dialog =
        MakeMsgGetDialog(cTitle, cPrompt, work, cBmpFile, cResName);
    if (dialog->exec() != QDialog::Accepted) return false;
    uValue = std::move(work);
    return true;
}

bool MsgGet(const std::string& cTitle, const std::string& cPrompt, Value& uValue,
            const std::string& cBmpFile, const std::string& cResName) {
    if (!IsInteractive()) return ScriptedAnswer(cTitle, cPrompt, uValue);
    return ExecMsgGet(cTitle, cPrompt, uValue, cBmpFile, cResName);
}

}  // namespace tp
