/*
 * Checks the numeric edit TNumEdit from four sides: reading and formatting numbers, filtering
 * typed and pasted keys, focus and range checks, and painting while unfocused. The NumEditLocale
 * tests run once with a decimal comma and once with a decimal point, and localised() translates
 * their tables. Key tests send events to a control that counts its beeps, so a refusal shows both
 * as unchanged text and as a raised count. Focus tests need a window that is really active, while
 * painting tests grab the control into an image and look for dark pixels. The separators are
 * process-wide state, so the tests that set them hold a FormatSettingsGuard first.
 */
#include "framework/TNumEdit.h"
#include "tests/framework/Support.h"

#include "platform/variant/FormatSettings.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using pendrec::FormatSettings;
using pendrec::FormatSettingsGuard;
using pendrec::framework::TNumEdit;

namespace {

// Counts the beeps instead of sounding them.
class CountingNumEdit : public TNumEdit {
public:
    using TNumEdit::TNumEdit;
    // Adds up over the life of the control and is not reset; a test that reuses one control for
    // several cases has to keep a running expected total.
    int beeps = 0;

protected:
    void beep() override { ++beeps; }
};

// Writes to the process-wide settings, not to a control, so a caller needs its FormatSettingsGuard
// in place before the call.
void useSeparators(QChar decimal, QChar thousands) {
    FormatSettings::process().decimalSeparator = decimal;
    FormatSettings::process().thousandSeparator = thousands;
}

// Texts in the tables are written with ',' as decimal and '.' as thousands separator; under
// the other locale the two are swapped.
QString localised(const char* text, QChar decimal) {
    QString s = QString::fromUtf8(text);
    if (decimal == QLatin1Char(',')) {
        return s;
    }
    // Both characters are swapped in a single pass: "1.234,56" becomes "1,234.56". Two
    // replacements one after the other would turn both separators into the same character.
    for (QChar& c : s) {
        if (c == QLatin1Char(','))
            c = QLatin1Char('.');
        else if (c == QLatin1Char('.'))
            c = QLatin1Char(',');
    }
    return s;
}

// The width the text really has: the box's contents inside the style's frame, less the text
// margins and the 2 pixels a Qt line edit keeps clear on either side of its text.
int textAreaWidth(const QLineEdit& e) {
    constexpr int kLineEditSideMargin = 2;
    // The frame is there on the left and the right, so it is subtracted twice below; a box without
    // a frame loses nothing here.
    const int frame =
        e.hasFrame() ? e.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &e) : 0;
    const QMargins m = e.textMargins();
    // For example, a contents width of 40 with a frame of 2 and no text margins leaves 40 - 4 - 4
    // = 32 pixels for the text.
    return e.contentsRect().width() - 2 * frame - m.left() - m.right() - 2 * kLineEditSideMargin;
}

// The parameter is the decimal separator; the thousands separator is derived from it, so the two
// always differ.
class NumEditLocale : public ::testing::TestWithParam<char> {
protected:
    void SetUp() override {
        dec = QLatin1Char(GetParam());
        useSeparators(dec, dec == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(','));
    }
    // As a member it is constructed with the fixture, before SetUp changes the separators, and it
    // lives until the test body is done.
    FormatSettingsGuard guard;
    QChar dec;
};

INSTANTIATE_TEST_SUITE_P(Separators, NumEditLocale, ::testing::Values(',', '.'),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so the separator character itself cannot serve as one.
                             return std::string(info.param == ',' ? "DecimalComma"
                                                                  : "DecimalPoint");
                         });

struct ParseCase {
    const char* text;
    double expected;
};

// The thousands separator is skipped, the first decimal separator counts and later ones are
// dropped, so "1,2,3" reads as 1.23. A minus has effect only ahead of the digits: "12-3" is 123,
// while "--3" is still -3. Text without digits gives 0 instead of an error.
TEST_P(NumEditLocale, ParseNumberTextKeepsDigitsAndTheFirstSeparator) {
    const ParseCase cases[] = {
        {"1.234,56", 1234.56},
        {"12-3", 123},
        {"-5", -5},
        {"-", 0},
        {"1,2,3", 1.23},
        {"", 0},
        {"abc", 0},
        {"-0,5", -0.5},
        {"7,", 7},
        {",5", 0.5},
        {"1.000", 1000},
        {"--3", -3},
    };
    for (const ParseCase& c : cases) {
        const QString text = localised(c.text, dec);
        EXPECT_DOUBLE_EQ(TNumEdit::ParseNumberText(text), c.expected) << qPrintable(text);
    }
}

TEST_P(NumEditLocale, ValueOfTextEqualToTheControlsNameIsZero) {
    TNumEdit e;
    e.setObjectName(QStringLiteral("NumEdit7"));
    e.setText(QStringLiteral("NumEdit7"));
    EXPECT_EQ(e.value(), 0.0);
    // The counter-check: a text that differs from the object name is parsed as usual, so the
    // letters are dropped and the 8 remains.
    e.setText(QStringLiteral("NumEdit8"));
    EXPECT_EQ(e.value(), 8.0);
}

// text() holds the plain fixed form, and displayString() adds the thousands separators. Turning
// the separators off therefore changes the displayed form alone. The expected two decimals are the
// control's default, as none are set here.
TEST_P(NumEditLocale, FixedAndDisplayFormats) {
    TNumEdit e;
    e.setValue(1234567.5);
    EXPECT_EQ(e.text(), localised("1234567,50", dec));
    EXPECT_EQ(e.displayString(), localised("1.234.567,50", dec));
    e.setShowSeparator(false);
    EXPECT_EQ(e.displayString(), localised("1234567,50", dec));

    e.setValue(-0.004);
    EXPECT_EQ(e.text(), localised("0,00", dec)); // no sign in front of a zero
    e.setValue(-12.5);
    EXPECT_EQ(e.text(), localised("-12,50", dec));
}

TEST_P(NumEditLocale, DecimalsRewriteTheTextEvenWhenUnchanged) {
    TNumEdit e;
    e.setText(localised("1,5", dec));
    e.setDecimals(3);
    EXPECT_EQ(e.text(), localised("1,500", dec));
    e.setText(QStringLiteral("7"));
    // The number of decimals is already 3, yet "7" must become "7,000". An early return for an
    // unchanged setting would break this.
    e.setDecimals(3);
    EXPECT_EQ(e.text(), localised("7,000", dec));
    e.setDecimals(0);
    EXPECT_EQ(e.text(), QStringLiteral("7"));
}

TEST_P(NumEditLocale, NewControlPaintsZeroAndTakesTheFixedTextOnFocus) {
    Window w;
    auto* other = new QLineEdit(&w); // first in tab order: takes the focus on activation
    auto* e = new TNumEdit(&w);
    w.place({other, e});
    ASSERT_TRUE(w.showActive());
    ASSERT_TRUE(other->hasFocus());
    EXPECT_EQ(e->text(), QString());
    EXPECT_EQ(e->value(), 0.0);
    EXPECT_EQ(e->displayString(), localised("0,00", dec));

    // Until now the text was empty and the zero came from displayString(). Taking the focus writes
    // the fixed text and selects it, so the first typed digit replaces it.
    e->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(e->hasFocus());
    EXPECT_EQ(e->text(), localised("0,00", dec));
    EXPECT_EQ(e->selectedText(), e->text());
}

// One typed key: the text and caret before it, what it leaves behind.
struct KeyCase {
    const char* name;
    int decimals;
    const char* before;
    int caret; // -1: the whole text selected
    QChar key; // in the table's ',' locale: ',' is the decimal separator key
    const char* after;
    int caretAfter; // -1: not checked
    int beeps;
};

// In a full decimal part a digit overwrites the one behind the caret: "5,12" with the caret at 3
// and a 9 gives "5,19". A separator typed into "12345" at 1 first splits it into "1" and "2345",
// then the decimals are cut to two, giving "1,23". A minus toggles the sign and the caret moves
// along with its digit, but over a full selection it starts a new number.
TEST_P(NumEditLocale, TypedKeys) {
    const KeyCase cases[] = {
        {"digit at the end of a full decimal part", 2, "5,12", 4, QLatin1Char('3'), "5,12", 4, 1},
        {"digit inside a full decimal part", 2, "5,12", 3, QLatin1Char('9'), "5,19", 4, 0},
        {"separator cuts the text behind the caret", 2, "12345", 1, QLatin1Char(','), "1,23", 2, 0},
        {"separator when one is there jumps behind it", 2, "1,5", 0, QLatin1Char(','), "1,5", 2, 0},
        {"separator typed at the end", 2, "12", 2, QLatin1Char(','), "12,", 3, 0},
        {"other separator key gives the decimal one", 2, "12", 2, QLatin1Char('.'), "12,", 3, 0},
        {"minus on a positive number", 2, "12", 1, QLatin1Char('-'), "-12", 2, 0},
        {"minus on a negative number", 2, "-12", 2, QLatin1Char('-'), "12", 1, 0},
        {"minus on zero", 2, "0", 1, QLatin1Char('-'), "0", 1, 0},
        {"minus replaces a whole selection", 2, "12", -1, QLatin1Char('-'), "-", 1, 0},
        {"decimals 0 refuses the separator", 0, "12", 2, QLatin1Char(','), "12", 2, 1},
        {"letters are refused", 2, "12", 2, QLatin1Char('a'), "12", 2, 1},
        {"nothing in front of the sign", 2, "-5", 0, QLatin1Char('3'), "-5", 0, 1},
        {"digit typed over a selection", 2, "5,12", -1, QLatin1Char('8'), "8", 1, 0},
        {"space is refused", 0, "12", 1, QLatin1Char(' '), "12", 1, 1},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        CountingNumEdit e;
        // Wide enough that the limit on the visible width does not refuse a key in these cases.
        e.resize(200, 24);
        // Has to come before setText, because setDecimals rewrites the text: "12" would otherwise
        // turn into "12,00" before the key is sent.
        e.setDecimals(c.decimals);
        e.setText(localised(c.before, dec));
        if (c.caret < 0)
            e.selectAll();
        else
            e.setCursorPosition(c.caret);
        QChar key = c.key;
        // The table's separator keys are swapped like its texts, so a ',' entry still means the
        // decimal separator key when the decimal point is in force.
        if (key == QLatin1Char(',') || key == QLatin1Char('.'))
            key = localised(QByteArray(1, char(key.unicode())).constData(), dec).at(0);
        QTest::keyClick(&e, key.toLatin1());
        EXPECT_EQ(e.text(), localised(c.after, dec));
        if (c.caretAfter >= 0)
            EXPECT_EQ(e.cursorPosition(), c.caretAfter);
        EXPECT_EQ(e.beeps, c.beeps);
    }
}

// Backspace really deletes here, although typing at the same place overwrites. From "5,12" with
// the caret at 3 the 1 goes and "5,2" remains, with no zero filled in; the next one leaves the
// bare separator.
TEST_P(NumEditLocale, BackspaceInsideAFullDecimalPartRemovesOneCharacter) {
    CountingNumEdit e;
    e.resize(200, 24);
    e.setText(localised("5,12", dec));
    e.setCursorPosition(3);
    QTest::keyClick(&e, Qt::Key_Backspace);
    EXPECT_EQ(e.text(), localised("5,2", dec));
    e.setCursorPosition(3);
    QTest::keyClick(&e, Qt::Key_Backspace);
    EXPECT_EQ(e.text(), localised("5,", dec));
    EXPECT_EQ(e.beeps, 0);
}

TEST_P(NumEditLocale, EnterAndEscapeAreRefusedAndKeptFromTheWindow) {
    CountingNumEdit e;
    e.setText(QStringLiteral("12"));
    // QLineEdit emits returnPressed when it handles Return itself, so a count of zero shows that
    // the key was stopped before that.
    QSignalSpy returned(&e, &QLineEdit::returnPressed);
    QTest::keyClick(&e, Qt::Key_Return);
    QTest::keyClick(&e, Qt::Key_Escape);
    EXPECT_EQ(e.beeps, 2);
    EXPECT_EQ(returned.count(), 0);
    EXPECT_EQ(e.text(), QStringLiteral("12"));
}

TEST_P(NumEditLocale, TypingStopsAtTheVisibleWidth) {
    CountingNumEdit e;
    e.setDecimals(0);
    e.resize(40, 24);
    // Starts the typing from an empty box, whatever setDecimals wrote into it.
    e.setText(QString());
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(&e, '8');
    EXPECT_GT(e.text().size(), 0);
    EXPECT_LT(e.text().size(), 30);
    EXPECT_GT(e.beeps, 0);
    // The digits typed fill the text area: all of them fit, one more would not.
    const QFontMetrics fm(e.font());
    const int area = textAreaWidth(e);
    // textAreaWidth always takes off 4 pixels for the side margins. Being smaller still proves
    // that a frame or text margin exists, without which the two checks below could not tell
    // whether the control allows for it.
    EXPECT_LT(area, e.width() - 4) << "a frame and margins to take off";
    EXPECT_LE(fm.horizontalAdvance(e.text()), area) << e.text().toStdString();
    EXPECT_GT(fm.horizontalAdvance(e.text() + QLatin1Char('8')), area) << e.text().toStdString();
}

// Pasted text passes the key steps as typed text, and a paste that would not fit the visible
// width is refused whole.
TEST_P(NumEditLocale, PastedTextIsFilteredAndRefusedPastTheVisibleWidth) {
    struct PasteCase {
        const char* name;
        const char* before; // the whole text selected before pasting
        const char* clipboard;
        int width;
        const char* after;
    };
    // A pasted '.' is taken like the typed key and becomes the decimal separator, so "7.25" gives
    // "7,25", whereas ParseNumberText skips it as a thousands separator. The selected "5" survives
    // both the paste that is too wide and the one without digits, so the selection must not be
    // deleted before something acceptable is found.
    const PasteCase cases[] = {
        {"letters dropped", "0", "12ab3", 200, "123"},
        {"blank and line end dropped", "0", " 4 5\n", 200, "45"},
        {"other separator becomes the decimal one", "0", "7.25", 200, "7,25"},
        {"decimal part held to its length", "0", "1,239", 200, "1,23"},
        {"thirty digits refused in a narrow box", "5", "123456789012345678901234567890", 40, "5"},
        {"no digits at all", "5", "abc", 200, "5"},
    };
    // Both key combinations for pasting have to go through the same filter.
    const QKeyCombination keys[] = {QKeyCombination(Qt::ControlModifier, Qt::Key_V),
                                    QKeyCombination(Qt::ShiftModifier, Qt::Key_Insert)};
    for (const PasteCase& c : cases) {
        for (const QKeyCombination k : keys) {
            SCOPED_TRACE(std::string(c.name) +
                         (k.key() == Qt::Key_V ? " (Ctrl+V)" : " (Shift+Insert)"));
            CountingNumEdit e;
            e.setDecimals(2);
            e.resize(c.width, 24);
            e.setText(localised(c.before, dec));
            e.selectAll();
            QApplication::clipboard()->setText(localised(c.clipboard, dec));
            QTest::keyClick(&e, k.key(), k.keyboardModifiers());
            EXPECT_EQ(e.text(), localised(c.after, dec));
            const QFontMetrics fm(e.font());
            EXPECT_LE(fm.horizontalAdvance(e.text()), textAreaWidth(e));
        }
    }
}

// Tries the sign, both separators, a digit and a deletion, since each could change the text in its
// own way. With the caret at 2, a minus in a writable box would give "-123,45".
TEST_P(NumEditLocale, ReadOnlyBoxKeepsItsText) {
    CountingNumEdit e;
    e.resize(200, 24);
    e.setText(localised("123,45", dec));
    e.setReadOnly(true);
    e.setCursorPosition(2);
    for (char c : {'-', ',', '.', '7'})
        QTest::keyClick(&e, c);
    QTest::keyClick(&e, Qt::Key_Backspace);
    EXPECT_EQ(e.text(), localised("123,45", dec));
}

TEST_P(NumEditLocale, KeyPressHandlerMayChangeOrCancelTheKey) {
    CountingNumEdit e;
    e.resize(200, 24);
    e.setDecimals(0);
    e.clear();
    // The handler sees the key before the filter does: 'x' is turned into '7' and accepted, where
    // an unchanged 'x' would be refused with a beep. A null QChar drops the key silently, so "x5x"
    // leaves "77" and no beeps.
    e.setOnKeyPress([](QChar& key) {
        if (key == QLatin1Char('x'))
            key = QLatin1Char('7');
        else if (key == QLatin1Char('5'))
            key = QChar();
    });
    QTest::keyClicks(&e, QStringLiteral("x5x"));
    EXPECT_EQ(e.text(), QStringLiteral("77"));
    EXPECT_EQ(e.beeps, 0);
}

// Alt and Meta combinations are window short-cuts: whatever character the key event carries,
// none of it may reach the text past the key filter.
TEST_P(NumEditLocale, AltAndMetaCombinationsTypeNothing) {
    struct ModifiedKey {
        Qt::Key key;
        char text;
        Qt::KeyboardModifiers modifiers;
    } const keys[] = {
        {Qt::Key_A, 'a', Qt::AltModifier},
        {Qt::Key_5, '5', Qt::AltModifier},
        {Qt::Key_Minus, '-', Qt::AltModifier},
        {Qt::Key_X, 'x', Qt::MetaModifier},
        {Qt::Key_7, '7', Qt::AltModifier | Qt::ShiftModifier},
    };
    for (const ModifiedKey& k : keys) {
        SCOPED_TRACE(k.text);
        CountingNumEdit e;
        e.resize(200, 24);
        e.setText(QStringLiteral("12"));
        e.setCursorPosition(2);
        // Built by hand so that the event is certain to carry the character as its text together
        // with the modifier, which is the case under test.
        QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, QString(QLatin1Char(k.text)));
        QApplication::sendEvent(&e, &press);
        EXPECT_EQ(e.text(), QStringLiteral("12"));
        EXPECT_EQ(e.cursorPosition(), 2);
    }
}

// Leaving with Tab triggers the check against 1 to 10, both above and below the range; 10 itself
// passes. The passing case must stay last, because the exit count has to be 0 in the cases before
// it and 1 afterwards.
TEST(NumEditFocus, RangeCheckKeepsTheFocusAndSuppressesTheExit) {
    FormatSettingsGuard guard;
    useSeparators(QLatin1Char(','), QLatin1Char('.'));
    Window w;
    auto* e = new CountingNumEdit(&w);
    auto* next = new QLineEdit(&w);
    w.place({e, next});
    e->setDecimals(0);
    e->setMinValue(1);
    e->setMaxValue(10);
    int exits = 0;
    e->setOnExit([&] { ++exits; });
    ASSERT_TRUE(w.showActive());

    struct Case {
        const char* text;
        bool passes;
    } const cases[] = {{"11", false}, {"0", false}, {"10", true}};
    // The same control serves all cases, so its beeps add up: 1 after "11", 2 after "0" and still
    // 2 after "10".
    int expectedBeeps = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        e->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(e->hasFocus());
        e->setText(QString::fromLatin1(c.text));
        QTest::keyClick(e, Qt::Key_Tab);
        if (c.passes) {
            EXPECT_TRUE(next->hasFocus());
            EXPECT_EQ(exits, 1);
        } else {
            ++expectedBeeps;
            EXPECT_TRUE(e->hasFocus());
            EXPECT_EQ(e->selectedText(), e->text());
            EXPECT_EQ(exits, 0);
        }
        EXPECT_EQ(e->beeps, expectedBeeps);
    }
}

// With a handler set, the refusal is reported through it and the control passes itself as the
// sender. The focus is held back just as it is without a handler.
TEST(NumEditFocus, OutOfRangeHandlerReplacesTheBeep) {
    Window w;
    auto* e = new CountingNumEdit(&w);
    auto* next = new QLineEdit(&w);
    w.place({e, next});
    e->setDecimals(0);
    e->setMaxValue(5);
    TNumEdit* reported = nullptr;
    e->setOnOutOfRange([&](TNumEdit* sender) { reported = sender; });
    ASSERT_TRUE(w.showActive());
    e->setFocus(Qt::OtherFocusReason);
    e->setText(QStringLiteral("9"));
    QTest::keyClick(e, Qt::Key_Tab);
    EXPECT_EQ(reported, e);
    EXPECT_EQ(e->beeps, 0);
    EXPECT_TRUE(e->hasFocus());
}

TEST(NumEditFocus, EnterAndExitRunOncePerVisitNotOnWindowActivation) {
    Window w;
    auto* e = new TNumEdit(&w);
    auto* next = new QLineEdit(&w);
    w.place({e, next});
    int enters = 0, exits = 0;
    e->setOnEnter([&] { ++enters; });
    e->setOnExit([&] { ++exits; });
    ASSERT_TRUE(w.showActive());
    // The control is first in tab order and may already have the focus from the activation; the
    // count is 1 either way.
    e->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(enters, 1);

    // Another window comes and goes: no exit, no second enter.
    Window other;
    ASSERT_TRUE(other.showActive());
    EXPECT_EQ(exits, 0);
    other.hide();
    QApplication::setActiveWindow(&w);
    // Lets the events of the window change arrive, so that a wrong second enter would be counted
    // before the check.
    QTest::qWait(10);
    EXPECT_EQ(enters, 1);

    // Focus moving to another control in the same window is what ends a visit, unlike the switch
    // of windows above.
    next->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(exits, 1);
    e->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(enters, 2);
}

// The click that brings the focus must leave the whole text selected, although a press in a line
// edit normally places the caret. The second click at the same point finds the focus already there
// and clears the selection.
TEST(NumEditFocus, MouseFocusSelectsAllThenAClickPlacesTheCaret) {
    Window w;
    auto* other = new QLineEdit(&w);
    auto* e = new TNumEdit(&w);
    w.place({other, e});
    e->setDecimals(0);
    e->setValue(123456);
    ASSERT_TRUE(w.showActive());
    other->setFocus();
    ASSERT_FALSE(e->hasFocus());

    const QPoint middle = e->rect().center();
    QTest::mouseClick(e, Qt::LeftButton, {}, middle);
    ASSERT_TRUE(e->hasFocus());
    EXPECT_EQ(e->selectedText(), QStringLiteral("123456"));

    QTest::mouseClick(e, Qt::LeftButton, {}, middle);
    EXPECT_FALSE(e->hasSelectedText());
}

// The rightmost and leftmost columns of dark pixels inside rect.
std::pair<int, int> inkColumns(const QImage& img, const QRect& rect) {
    // Both stay at -1 when no dark pixel is found, so callers have to rule that out before using
    // the columns.
    int left = -1, right = -1;
    for (int x = rect.left(); x <= rect.right(); ++x)
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            if (qGray(img.pixel(x, y)) < 160) {
                if (left < 0)
                    left = x;
                right = x;
                // One dark pixel is enough for a column to count, so the rest of it is skipped.
                break;
            }
    return {left, right};
}

TEST(NumEditPainting, UnfocusedTextSitsOnePixelPlusTheMarginFromTheRightEdge) {
    FormatSettingsGuard guard;
    useSeparators(QLatin1Char(','), QLatin1Char('.'));
    TNumEdit e;
    e.resize(160, 26);
    e.setDecimals(0);
    e.setValue(80);
    // Fixed colours keep the test independent of the desktop's palette, as inkColumns takes dark
    // pixels for text and light ones for background.
    QPalette pal = e.palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    e.setPalette(pal);

    const TNumEdit::PaintGeometry g = e.paintGeometry();
    // Inside a frame: the edit box's own left margin (2) plus 1 for the sunken border.
    EXPECT_EQ(g.marginX, 3);
    EXPECT_EQ(g.marginY, 1);

    const QImage img = e.grab().toImage();
    const int clientRightEdge = g.clientRect.x() + g.clientRect.width(); // one past the last
    // With a right edge of 158 and a margin of 3 this is 154, so the last pixel the text may use
    // is 153 and its ink must end between 151 and 153.
    const int expectedTextRight = clientRightEdge - g.marginX - 1;       // one past the text
    const auto [inkLeft, inkRight] = inkColumns(img, g.clientRect);
    ASSERT_GE(inkRight, 0) << "nothing painted";
    // A digit's ink ends within its advance, a pixel or two short of it.
    EXPECT_LE(inkRight, expectedTextRight - 1);
    EXPECT_GE(inkRight, expectedTextRight - 3);
    // Ties the reported geometry to the same edge as the painted pixels, so that the two cannot
    // drift apart.
    EXPECT_EQ(g.textLeft + e.fontMetrics().horizontalAdvance(QStringLiteral("80")),
              expectedTextRight);

    // Left-justified: the margin from the left edge instead.
    e.setAlignment(Qt::AlignLeft);
    const QImage leftImg = e.grab().toImage();
    const auto [leftInk, unused] = inkColumns(leftImg, g.clientRect);
    EXPECT_GE(leftInk, g.clientRect.x() + 3);
    EXPECT_LE(leftInk, g.clientRect.x() + 3 + 2);

    // Centred: equal room on both sides, within a pixel or two.
    e.setAlignment(Qt::AlignHCenter);
    const QImage midImg = e.grab().toImage();
    const auto [midLeft, midRight] = inkColumns(midImg, g.clientRect);
    const int roomLeft = midLeft - g.clientRect.x();
    // midRight is the last inked column while clientRightEdge is one past the end, hence the extra
    // 1 to make both sides comparable.
    const int roomRight = clientRightEdge - 1 - midRight;
    EXPECT_LE(std::abs(roomLeft - roomRight), 3);
}

// The rows of dark pixels inside rect: first and last.
std::pair<int, int> inkRows(const QImage& img, const QRect& rect) {
    // Works like inkColumns with the axes swapped, including the -1 for an area without ink.
    int top = -1, bottom = -1;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (qGray(img.pixel(x, y)) < 160) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
    return {top, bottom};
}

// Unfocused, the number sits at the height where the edit box itself draws it when focused
// (a plain edit box of the same size, font and text stands in for the focused state): centred,
// not at the top of a box taller than the font.
TEST(NumEditPainting, UnfocusedTextCentredLikeTheFocusedBox) {
    // Several heights are needed to tell centring from a fixed offset: from 21 to 34 centred text
    // moves down by about 6 pixels, well past the tolerance of 1.
    for (const int height : {21, 26, 34}) {
        SCOPED_TRACE(height);
        TNumEdit e;
        QLineEdit plain;
        // The cast gives both list entries the same pointer type; without it the type of the list
        // could not be deduced.
        for (QLineEdit* w : {static_cast<QLineEdit*>(&e), &plain}) {
            w->resize(120, height);
            QPalette pal = w->palette();
            pal.setColor(QPalette::Base, Qt::white);
            pal.setColor(QPalette::Text, Qt::black);
            w->setPalette(pal);
        }
        e.setDecimals(0);
        e.setValue(4711);
        plain.setText(QStringLiteral("4711"));
        // Both boxes have the same size, so one rectangle serves for both images and keeps their
        // frames out of the search for dark rows.
        const QRect area = e.paintGeometry().clientRect;
        const auto [top, bottom] = inkRows(e.grab().toImage(), area);
        const auto [plainTop, plainBottom] = inkRows(plain.grab().toImage(), area);
        ASSERT_GE(top, 0);
        ASSERT_GE(plainTop, 0);
        EXPECT_LE(std::abs(top - plainTop), 1) << top << " " << plainTop;
        EXPECT_LE(std::abs(bottom - plainBottom), 1);
    }
}

// The counterpart of the framed case, where the margins are 3 and 1: without the frame each loses
// the one pixel added for the border.
TEST(NumEditPainting, WithoutFrameTheMarginIsTheEditBoxsOwn) {
    TNumEdit e;
    e.setFrame(false);
    EXPECT_EQ(e.paintGeometry().marginX, 2);
    EXPECT_EQ(e.paintGeometry().marginY, 0);
}

} // namespace
